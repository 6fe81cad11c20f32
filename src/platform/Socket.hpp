#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Descriptor.hpp"

// TCP client connections on the loopback interface, and who owns the socket
// that listens on a local port.
namespace platform {

class Socket {
 public:
  // Connects to 127.0.0.1 (no name lookup), without a time-out of its own.
  // Throws zelk::lang::IOException ("Connection refused", ...).
  static Socket connectLoopback(int port);

  Socket(Socket&&) noexcept = default;
  Socket& operator=(Socket&&) noexcept = default;

  int fd() const { return fd_.get(); }
  bool isClosed() const { return !fd_; }
  // Closing twice, or a connection the peer closed already, is fine.
  void close() { fd_.reset(); }
  // Whether the peer has ended the connection (closed or reset it); looks
  // without waiting and takes no byte.
  bool peerHasClosed() const;
  int port() const { return port_; }
  int localPort() const { return localPort_; }
  // "Socket[addr=localhost/127.0.0.1,port=P,localport=L]".
  std::string toString() const;

 private:
  Socket(Descriptor fd, int port, int localPort) : fd_(std::move(fd)), port_(port), localPort_(localPort) {}
  Descriptor fd_;
  int port_;
  int localPort_;
};

// The owners (user ids) of the sockets in a /proc/net/tcp or /proc/net/tcp6
// table that listen on `port` on the loopback or the wildcard address. Only
// the table's leading listening section is read.
std::vector<unsigned> listenerOwners(std::string_view table, int port);
// The same for this machine: the owner of the listener that takes a
// connection to 127.0.0.1 on `port`, looked up in the kernel's socket
// diagnostics; where the kernel cannot look one up, every listener that
// loopback reaches, IPv4 and IPv6, from those diagnostics or its tables.
// None when the system offers neither.
std::optional<std::vector<unsigned>> loopbackListenerOwners(int port);
// The same from /proc/net/tcp and /proc/net/tcp6 alone.
std::optional<std::vector<unsigned>> tableListenerOwners(int port);
unsigned currentUserId();

}  // namespace platform
