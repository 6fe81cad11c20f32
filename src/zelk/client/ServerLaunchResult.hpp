#pragma once

#include <optional>
#include <string>
#include <variant>

#include "zelk/client/LaunchedServer.hpp"

namespace zelk::client {

// What a daemon that died while starting left in its stdout and stderr files;
// an empty file counts as absent.
struct ServerLaunchOutputs {
  // Named with a trailing underscore: stdout and stderr are macros of the C library.
  std::optional<std::string> stdout_;
  std::optional<std::string> stderr_;
  bool operator==(const ServerLaunchOutputs&) const = default;

  // "Daemon stdout:\n\n" + text + "\n\n" (or "No daemon stdout\n\n"), then the
  // same for stderr.
  std::string debugString() const;
  // "ServerLaunchOutputs{" + debugString() + "}".
  std::string toString() const;
};

// The outcome of one probe of the daemon directory.
namespace ServerLaunchResult {

// The daemon was not running; it was started and holds the daemon lock now.
struct Success {
  LaunchedServer server;
  bool operator==(const Success&) const = default;
};
// Another process held the daemon lock.
struct AlreadyRunning {
  LaunchedServer server;
  bool operator==(const AlreadyRunning&) const = default;
};
// The daemon was started and died before it took the daemon lock.
struct ServerDied {
  LaunchedServer server;
  ServerLaunchOutputs outputs;
  bool operator==(const ServerDied&) const = default;
  std::string toString() const;
};

using Any = std::variant<Success, AlreadyRunning, ServerDied>;

std::string toString(const Any& result);

}  // namespace ServerLaunchResult

}  // namespace zelk::client
