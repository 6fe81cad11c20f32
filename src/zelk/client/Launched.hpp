#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Socket.hpp"
#include "zelk/client/LaunchedServer.hpp"

namespace zelk::client {

// A finished launch-or-connect: the open connection, the daemon that answered
// and the port read from socketPort. It owns the connection.
struct Launched {
  std::optional<platform::Socket> socket;
  LaunchedServer server;
  std::int32_t port;

  // Closes the connection; never reports a failure.
  void close();
  // "Launched(" + socket + "," + server + "," + port + ")".
  std::string toString() const;
};

}  // namespace zelk::client
