#include "platform/Socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "zelk/lang/Throwable.hpp"

namespace platform {

namespace {

using zelk::lang::IOException;

int localPortOf(int fd) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return -1;
  return ntohs(local.sin_port);
}

// Local addresses, as the tables spell them, that a loopback client reaches:
// 127.0.0.1, 0.0.0.0, ::, ::1 and the IPv4-mapped 127.0.0.1 and 0.0.0.0.
bool reachableFromLoopback(std::string_view address) {
  static const std::string_view accepted[] = {
      "0100007F", "00000000", "00000000000000000000000000000000", "00000000000000000000000001000000",
      "0000000000000000FFFF00000100007F", "0000000000000000FFFF000000000000",
  };
  for (std::string_view a : accepted)
    if (address == a) return true;
  return false;
}

}  // namespace

Socket Socket::connectLoopback(int port) {
  if (port < 0 || port > 65535) throw IOException("Port out of range: " + std::to_string(port));
  Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw IOException("Cannot create a socket: " + std::string(std::strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EINTR) continue;
    throw IOException(std::string(std::strerror(errno)) + " (127.0.0.1:" + std::to_string(port) + ")");
  }
  int local = localPortOf(fd.get());
  return Socket(std::move(fd), port, local);
}

std::string Socket::toString() const {
  return "Socket[addr=localhost/127.0.0.1,port=" + std::to_string(port_) + ",localport=" +
         std::to_string(localPort_) + "]";
}

namespace {

// Reads the rows of a table up to the end of its listening section: the
// kernel lists listening sockets (and, on older kernels, their pending
// connections) first, so the rest of a busy machine's table, which costs far
// more to produce, is never read.
void scanListeners(std::istream& rows, int port, std::vector<unsigned>& owners) {
  std::string line;
  std::getline(rows, line);  // the heading
  while (std::getline(rows, line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (state == "03") continue;  // SYN_RECV
    if (state != "0A") return;    // past the listening section
    auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    unsigned long localPort = std::strtoul(local.c_str() + colon + 1, nullptr, 16);
    if (static_cast<int>(localPort) != port || !reachableFromLoopback(local.substr(0, colon))) continue;
    owners.push_back(uid);
  }
}

}  // namespace

std::vector<unsigned> listenerOwners(std::string_view table, int port) {
  std::vector<unsigned> owners;
  std::istringstream rows{std::string(table)};
  scanListeners(rows, port, owners);
  return owners;
}

std::vector<unsigned> loopbackListenerOwners(int port) {
  std::vector<unsigned> owners;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    // Small reads: the kernel produces about as many rows as one read asks for.
    char buffer[1024];
    std::ifstream rows;
    rows.rdbuf()->pubsetbuf(buffer, sizeof buffer);
    rows.open(table);
    scanListeners(rows, port, owners);
  }
  return owners;
}

unsigned currentUserId() { return static_cast<unsigned>(::getuid()); }

}  // namespace platform
