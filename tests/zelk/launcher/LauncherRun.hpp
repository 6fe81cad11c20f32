#pragma once

// Runs the built `zelk` executable as a real child process in a workspace,
// against the test engine of tests/engine, and collects what it printed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/toolbox/Files.hpp"
#include "platform/Process.hpp"
#include "zelk/api/TempFolder.hpp"

namespace zelk::launcher::testing {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& file) { return zelk::toolbox::readWholeFile(file).value_or(""); }

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The lines of `text` that start with `prefix`, without it.
inline std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines(text))
    if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
  return out;
}

// A value in a run's extra environment that removes the variable instead.
inline const std::string kUnset = "\x01(unset)";

struct ZelkRun {
  int code = -1;
  std::string out;
  std::string err;
  // The values printed by the engine's step `step` ("step: value").
  std::vector<std::string> printed(const std::string& step) const { return linesStartingWith(out, step + ": "); }
  std::string first(const std::string& step) const {
    auto values = printed(step);
    return values.empty() ? std::string("(nothing printed for " + step + ")") : values.front();
  }
};

// A workspace in a fresh temporary folder, with its own home folder beside it.
// The launcher finds the test engine through COURSIER_REPOSITORIES and keeps
// the resolver's cache in the build tree.
class Workspace {
 public:
  explicit Workspace(const std::string& header = "zelk-jvm-version: system\n") {
    fs::create_directories(root());
    fs::create_directories(home());
    std::string text;
    std::stringstream in(header);
    for (std::string line; std::getline(in, line);) text += line.empty() ? "//|\n" : "//| " + line + "\n";
    file("build.zelk", text + "\n// a test workspace\n");
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() { stopDaemons(); }

  // Retires every daemon started in the workspace (by deleting its
  // processId) and waits for it to end.
  void stopDaemons() const {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(temp_.root(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path().filename() != "processId" || it->path().parent_path().filename() != "zelk-daemon") continue;
      int pid = std::atoi(readText(it->path()).c_str());
      fs::remove(it->path(), ec);
      for (int i = 0; pid > 0 && i < 500 && platform::isProcessAlive(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  fs::path root() const { return temp_ / "workspace"; }
  fs::path home() const { return temp_ / "home"; }
  fs::path operator/(const std::string& relative) const { return root() / relative; }
  fs::path file(const std::string& relative, const std::string& content) const {
    fs::create_directories((root() / relative).parent_path());
    std::ofstream(root() / relative, std::ios::binary) << content;
    return root() / relative;
  }

  // The environment of a run: the test's own, made hermetic, plus `extra`.
  std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> env = {
        {"HOME", home().string()},
        {"PWD", root().string()},
        {"COURSIER_REPOSITORIES", "file://" + std::string(ZELK_TEST_REPOSITORY)},
        {"COURSIER_CACHE", std::string(ZELK_TEST_BINARY_DIR) + "/test-coursier-cache"},
    };
    for (const auto& [k, v] : extra) env[k] = v;
    return env;
  }

  // How `run` starts `zelk args...`, its streams left to the caller.
  platform::ProcessSetup launcherSetup(const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& extraEnv = {},
                                       std::optional<fs::path> cwd = std::nullopt) const {
    platform::ProcessSetup processSetup;
    processSetup.command = {ZELK_LAUNCHER_PATH};
    processSetup.command.insert(processSetup.command.end(), args.begin(), args.end());
    processSetup.directory = cwd.value_or(root());
    processSetup.environment = cleanEnvironment(environment(extraEnv));
    processSetup.inheritEnvironment = false;
    return processSetup;
  }

  // How long a run may take before the test fails (two minutes unless set).
  void setRunLimit(std::chrono::milliseconds limit) { runLimit_ = limit; }

  // Runs `zelk args...` in the workspace (or `cwd`), with `stdinText` as its
  // standard input; fails the test when it runs longer than the run limit.
  ZelkRun run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extraEnv = {},
              const std::string& stdinText = "", std::optional<fs::path> cwd = std::nullopt) const {
    return runSetup(launcherSetup(args, extraEnv, cwd), stdinText);
  }

  // Runs a process as `run` does, from a setup that `launcherSetup` gave.
  ZelkRun runSetup(platform::ProcessSetup processSetup, const std::string& stdinText) const {
    fs::path io = temp_ / ("io-" + std::to_string(++runs_));
    fs::create_directories(io);
    std::ofstream(io / "stdin", std::ios::binary) << stdinText;
    processSetup.input = platform::Redirect::readFrom(io / "stdin");
    processSetup.output = platform::Redirect::writeTo(io / "stdout");
    processSetup.error = platform::Redirect::writeTo(io / "stderr");
    platform::Process child = platform::Process::start(processSetup);
    std::optional<int> code = child.waitFor(runLimit_);
    if (!code) {
      child.kill();
      code = child.waitFor();
      ADD_FAILURE() << "zelk did not end within " << runLimit_.count() << " ms";
    }
    return ZelkRun{*code, readText(io / "stdout"), readText(io / "stderr")};
  }

 private:
  // The test process's environment without the variables a developer's shell
  // may carry into the launcher's behaviour.
  static std::map<std::string, std::string> cleanEnvironment(std::map<std::string, std::string> env) {
    std::map<std::string, std::string> all = platform::environment();
    for (auto it = all.begin(); it != all.end();) {
      const std::string& k = it->first;
      bool ours = k.starts_with("ZELK_") || k.starts_with("COURSIER_") || k == "JAVA_OPTS" || k == "JDK_JAVA_OPTIONS" ||
                  k == "JAVA_HOME" || k == "PATHKIT_PATH_RELATIVIZER_BASE";
      it = ours ? all.erase(it) : std::next(it);
    }
    for (auto& [k, v] : env) {
      if (v == kUnset)
        all.erase(k);
      else
        all[k] = v;
    }
    return all;
  }

  api::testing::TempFolder temp_;
  mutable int runs_ = 0;
  std::chrono::milliseconds runLimit_ = std::chrono::minutes(2);
};

}  // namespace zelk::launcher::testing

namespace zelk::launcher::testing {

// The test engine's jar in the test repository.
inline std::filesystem::path engineJar(const std::string& version) {
  return std::filesystem::path(ZELK_TEST_REPOSITORY) / "com/vundrel/zelk-runner-daemon_3" / version /
         ("zelk-runner-daemon_3-" + version + ".jar");
}

}  // namespace zelk::launcher::testing
