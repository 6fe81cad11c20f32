#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
    for (int pid : pids_) platform::sendSignal(pid, platform::Signal::Kill);
  }

  static std::filesystem::path jar() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZELK_TEST_REPOSITORY))
      if (entry.path().extension() == ".jar") return entry.path();
    throw std::runtime_error("no test engine jar under " ZELK_TEST_REPOSITORY);
  }

  platform::Process start(const std::filesystem::path& dir, bool useFileLocks,
                          const std::map<std::string, std::string>& env = {}) {
    platform::ProcessSpec spec;
    // The idle time-out ends a daemon that a failed test left behind.
    spec.command = {"java", "-Dzelk.server_timeout=60000", "-cp", jar().string(), "zelk.daemon.ZelkDaemonMain",
                    dir.string(), "regular", useFileLocks ? "true" : "false"};
    spec.environment = env;
    spec.input = platform::Redirect::null();
    spec.output = platform::Redirect::writeTo(dir / "stdout");
    spec.error = platform::Redirect::writeTo(dir / "stderr");
    spec.detached = true;
    platform::Process process = platform::Process::start(spec);
    pids_.push_back(process.pid());
    return process;
  }

  void adopt(int pid) { pids_.push_back(pid); }

 private:
  std::vector<int> pids_;
};

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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
