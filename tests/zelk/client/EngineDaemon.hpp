#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/toolbox/Files.hpp"
#include "platform/Process.hpp"

namespace zelk::client::testing {

// Starts the test engine's daemon the way the launcher does (its output in
// the daemon directory's stdout and stderr), and kills every daemon it
// started, or was told about, when it goes.
class EngineDaemons {
 public:
  EngineDaemons() = default;
  EngineDaemons(const EngineDaemons&) = delete;
  EngineDaemons& operator=(const EngineDaemons&) = delete;
  ~EngineDaemons() {
    for (int pid : pids()) platform::sendSignal(pid, platform::Signal::Kill);
  }

  static std::filesystem::path jar() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZELK_TEST_REPOSITORY))
      if (entry.path().extension() == ".jar") return entry.path();
    throw std::runtime_error("no test engine jar under " ZELK_TEST_REPOSITORY);
  }

  platform::Process start(const std::filesystem::path& dir, bool useFileLocks,
                          const std::map<std::string, std::string>& env = {}) {
    platform::ProcessSetup processSetup;
    // The idle time-out ends a daemon that a failed test left behind.
    processSetup.command = {"java",         "-Dzelk.server_timeout=60000",  "-cp",
                            jar().string(), "zelk.daemon.ZelkDaemonMain",   dir.string(),
                            "regular",      useFileLocks ? "true" : "false"};
    processSetup.environment = env;
    processSetup.input = platform::Redirect::null();
    processSetup.output = platform::Redirect::writeTo(dir / "stdout");
    processSetup.error = platform::Redirect::writeTo(dir / "stderr");
    processSetup.detached = true;
    platform::Process process = platform::Process::start(processSetup);
    adopt(process.pid());
    return process;
  }

  void adopt(int pid) {
    std::lock_guard lock(mutex_);
    pids_.push_back(pid);
  }
  std::vector<int> pids() const {
    std::lock_guard lock(mutex_);
    return pids_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> pids_;
};

// While it lives, ends the test process at once, as a failure, when a daemon
// that `daemons` started has ended and the launch has still not returned
// five seconds later: a launcher that misses the end of a starting daemon
// would otherwise wait until the test's time limit.
class DaemonEndNoticed {
 public:
  explicit DaemonEndNoticed(const EngineDaemons& daemons)
      : watcher_([this, &daemons] {
          std::optional<std::chrono::steady_clock::time_point> endedAt;
          while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            bool ended = false;
            for (int pid : daemons.pids()) ended = ended || !platform::isProcessAlive(pid);
            if (!ended) continue;
            if (!endedAt) endedAt = std::chrono::steady_clock::now();
            if (std::chrono::steady_clock::now() - *endedAt < std::chrono::seconds(5)) continue;
            std::fputs("FAILED: the daemon ended during its start and the launch did not notice\n", stderr);
            std::_Exit(1);
          }
        }) {}
  ~DaemonEndNoticed() {
    done_ = true;
    watcher_.join();
  }
  DaemonEndNoticed(const DaemonEndNoticed&) = delete;
  DaemonEndNoticed& operator=(const DaemonEndNoticed&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

inline std::string readFile(const std::filesystem::path& file) {
  return zelk::toolbox::readWholeFile(file).value_or("");
}

// Waits up to `limit` for the condition; true when it came.
template <class F>
bool eventually(F&& condition, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace zelk::client::testing
