#include "zelk/client/LaunchedServer.hpp"

#include <vector>

namespace zelk::client {

namespace {

std::vector<std::shared_ptr<platform::Process>>& startedChildren() {
  static std::vector<std::shared_ptr<platform::Process>> children;
  return children;
}

}  // namespace

OsProcess::OsProcess(platform::Process child)
    : pid_(child.pid()), child_(std::make_shared<platform::Process>(std::move(child))) {
  startedChildren().push_back(child_);
}

void OsProcess::reapEnded() {
  auto& children = startedChildren();
  std::erase_if(children, [](const std::shared_ptr<platform::Process>& child) { return !child->isAlive(); });
}

bool OsProcess::isAlive() const {
  if (child_) return child_->isAlive();
  return platform::isProcessAlive(static_cast<int>(pid_));
}

bool OsProcess::isEnding() const { return platform::isProcessEnding(static_cast<int>(pid_)); }

std::string toString(const LaunchedServer& server) {
  if (const auto* process = std::get_if<OsProcess>(&server)) return "OsProcess(" + std::to_string(process->pid()) + ")";
  return "TestStub";
}

bool isAlive(const LaunchedServer& server) {
  if (const auto* process = std::get_if<OsProcess>(&server)) return process->isAlive();
  return false;
}

bool isEnding(const LaunchedServer& server) {
  const auto* process = std::get_if<OsProcess>(&server);
  return process && process->isEnding();
}

}  // namespace zelk::client
