#include "platform/Socket.hpp"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/lang/Throwable.hpp"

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
      "0100007F",
      "00000000",
      "00000000000000000000000000000000",
      "00000000000000000000000001000000",
      "0000000000000000FFFF00000100007F",
      "0000000000000000FFFF000000000000",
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
  // The exchange is of short lines, each awaited by the other side: none
  // should wait for the acknowledgement of the one before.
  int on = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  int local = localPortOf(fd.get());
  return Socket(std::move(fd), port, local);
}

bool Socket::peerHasClosed() const {
  char byte;
  ssize_t n;
  do n = ::recv(fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

std::string Socket::toString() const {
  return "Socket[addr=localhost/127.0.0.1,port=" + std::to_string(port_) + ",localport=" + std::to_string(localPort_) +
         "]";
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

namespace {

bool reachableFromLoopback(int family, const __be32* address) {
  if (family == AF_INET) return address[0] == htonl(INADDR_LOOPBACK) || address[0] == 0;
  bool zeroPrefix = address[0] == 0 && address[1] == 0;
  bool mapped = zeroPrefix && address[2] == htonl(0xffff);
  bool unmappedZero = zeroPrefix && address[2] == 0;
  return (unmappedZero && (address[3] == 0 || address[3] == htonl(1))) ||
         (mapped && (address[3] == htonl(INADDR_LOOPBACK) || address[3] == 0));
}

// A request to the kernel's socket diagnostics about TCP listeners on `port`,
// sent on a socket of its own; an invalid descriptor when the interface is
// not available. `exact` asks for the one IPv4 listener that takes a
// connection to 127.0.0.1, else for all listeners of the family.
Descriptor sendListenerRequest(int family, int port, bool exact) {
  Descriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd) return fd;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = exact ? NLM_F_REQUEST : NLM_F_REQUEST | NLM_F_DUMP;
  message.request.sdiag_family = static_cast<__u8>(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = 1u << TCP_LISTEN;
  message.request.id.idiag_sport = htons(static_cast<uint16_t>(port));
  if (exact) {
    message.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
    // Looked up as a connection that comes in through the loopback device
    // (its index is 1 in every network namespace), which a listener bound to
    // that device takes too.
    message.request.id.idiag_if = 1;
  }
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    fd.reset();
  return fd;
}

// Asks the kernel's socket diagnostics for the TCP listeners of one family on
// `port`: only listening sockets are walked. False when the interface is not
// available.
bool askListeners(int family, int port, std::vector<unsigned>& owners) {
  Descriptor fd = sendListenerRequest(family, port, false);
  if (!fd) return false;
  alignas(nlmsghdr) char buffer[8192];
  for (;;) {
    ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    int left = static_cast<int>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) return false;
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (ntohs(socket->id.idiag_sport) == port && reachableFromLoopback(family, socket->id.idiag_src))
        owners.push_back(socket->idiag_uid);
    }
  }
}

// Asks the kernel's socket diagnostics for the one TCP listener that takes a
// connection to 127.0.0.1:`port` (an IPv4 socket, or an IPv6 one that also
// takes IPv4): a hash lookup, where a walk of the listeners costs a walk of
// every bucket of the listening table, for each family. False when the
// kernel cannot tell, or finds none (then the walks have the last word).
bool askLoopbackListener(int port, std::vector<unsigned>& owners) {
  Descriptor fd = sendListenerRequest(AF_INET, port, true);
  if (!fd) return false;
  alignas(nlmsghdr) char buffer[8192];
  ssize_t n;
  do {
    n = ::recv(fd.get(), buffer, sizeof buffer, 0);
  } while (n < 0 && errno == EINTR);
  int left = static_cast<int>(n);
  auto* h = reinterpret_cast<nlmsghdr*>(buffer);
  if (n <= 0 || !NLMSG_OK(h, left) || h->nlmsg_type != SOCK_DIAG_BY_FAMILY) return false;
  const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
  // A connection that is not a listener's (one to our own port, say) is no answer.
  if (socket->idiag_state != TCP_LISTEN || ntohs(socket->id.idiag_sport) != port) return false;
  owners.push_back(socket->idiag_uid);
  return true;
}

}  // namespace

std::optional<std::vector<unsigned>> loopbackListenerOwners(int port) {
  std::vector<unsigned> owners;
  if (askLoopbackListener(port, owners)) return owners;
  if (askListeners(AF_INET, port, owners) && askListeners(AF_INET6, port, owners)) return owners;
  return tableListenerOwners(port);
}

std::optional<std::vector<unsigned>> tableListenerOwners(int port) {
  std::vector<unsigned> owners;
  bool found = false;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    // Small reads: the kernel produces about as many rows as one read asks for.
    char buffer[1024];
    std::ifstream rows;
    rows.rdbuf()->pubsetbuf(buffer, sizeof buffer);
    rows.open(table);
    if (!rows) continue;
    found = true;
    scanListeners(rows, port, owners);
  }
  if (!found) return std::nullopt;
  return owners;
}

unsigned currentUserId() { return static_cast<unsigned>(::getuid()); }

}  // namespace platform
