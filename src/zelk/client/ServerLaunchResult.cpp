#include "zelk/client/ServerLaunchResult.hpp"

namespace zelk::client {

namespace {

std::string captured(const char* stream, const std::optional<std::string>& text) {
  if (!text) return std::string("No daemon ") + stream + "\n\n";
  return std::string("Daemon ") + stream + ":\n\n" + *text + "\n\n";
}

}  // namespace

std::string ServerLaunchOutputs::debugString() const {
  return captured("stdout", stdout_) + captured("stderr", stderr_);
}

std::string ServerLaunchOutputs::toString() const { return "ServerLaunchOutputs{" + debugString() + "}"; }

namespace ServerLaunchResult {

std::string ServerDied::toString() const {
  return "ServerDied(" + client::toString(server) + "," + outputs.toString() + ")";
}

std::string toString(const Any& result) {
  if (const auto* success = std::get_if<Success>(&result)) return "Success(" + client::toString(success->server) + ")";
  if (const auto* running = std::get_if<AlreadyRunning>(&result))
    return "AlreadyRunning(" + client::toString(running->server) + ")";
  // Only ServerDied is left here. std::get throws on another alternative, so a new one needs its
  // own branch above.
  return std::get<ServerDied>(result).toString();
}

}  // namespace ServerLaunchResult

}  // namespace zelk::client
