#include "zelk/client/LaunchedServer.hpp"

namespace zelk::client {

bool OsProcess::isAlive() const {
  if (child_) return child_->isAlive();
  return platform::isProcessAlive(static_cast<int>(pid_));
}

std::string toString(const LaunchedServer& server) {
  if (const auto* process = std::get_if<OsProcess>(&server)) return "OsProcess(" + std::to_string(process->pid()) + ")";
  return "TestStub";
}

bool isAlive(const LaunchedServer& server) {
  if (const auto* process = std::get_if<OsProcess>(&server)) return process->isAlive();
  return false;
}

}  // namespace zelk::client
