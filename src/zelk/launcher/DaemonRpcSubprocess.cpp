// The subprocess handler: runs the daemon's subprocess on the launcher's own
// descriptors 0 to 2, waits for it within its time limit and answers its exit
// code. Every ordinary failure answers 1.
#include <chrono>
#include <filesystem>

#include "platform/Process.hpp"
#include "zelk/api/NonFatal.hpp"
#include "zelk/launcher/DaemonRpc.hpp"

namespace zelk::launcher::DaemonRpc {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStopGrace = 100ms;

fs::path workingDirectory(const std::string& cwd) {
  if (cwd.find('\0') != std::string::npos) throw lang::IllegalArgumentException("Malformed working directory");
  fs::path dir(cwd);
  if (!dir.is_absolute()) throw lang::IllegalArgumentException("Working directory is not absolute: " + cwd);
  return dir.lexically_normal();
}

void killTreeNow(int pid) {
  std::vector<int> children = platform::childProcesses(pid);
  platform::sendSignal(pid, platform::Signal::Terminate);
  platform::sendSignal(pid, platform::Signal::Kill);
  for (int child : children) killTreeNow(child);
}

int waitWithin(platform::Process& child, int64_t timeoutMillis) {
  if (timeoutMillis == -1) return child.waitFor();
  auto limit = std::chrono::milliseconds(std::max<int64_t>(timeoutMillis, 0));
  if (auto code = child.waitFor(limit)) return *code;
  platform::stopProcessTree(child.pid());
  if (!child.waitFor(kStopGrace)) killTreeNow(child.pid());
  return child.waitFor();
}

int run(const api::LauncherSubprocess::Config& config) {
  platform::ProcessSetup processSetup;
  processSetup.command = config.cmd;
  processSetup.directory = workingDirectory(config.cwd);
  processSetup.environment = config.env;
  processSetup.inheritEnvironment = config.propagateEnv;
  processSetup.mergeErrorIntoOutput = config.mergeErrIntoOut;  // the three streams stay the launcher's own
  platform::Process child = platform::Process::start(processSetup);
  platform::StopOnExit stopOnExit(child.pid());
  return waitWithin(child, config.timeoutMillis);
}

}  // namespace

RunSubprocessHandler defaultRunSubprocessWithStreams() {
  return [](const RunSubprocess& request) {
    auto outcome = api::NonFatal::Try([&] { return run(request.config); });
    if (auto* code = std::get_if<int>(&outcome)) return SubprocessResult{*code};
    return SubprocessResult{1};
  };
}

}  // namespace zelk::launcher::DaemonRpc
