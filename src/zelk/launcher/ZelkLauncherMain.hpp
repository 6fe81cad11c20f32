#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "zelk/constants/OutFolderMode.hpp"

namespace zelk::launcher {

// The launcher's entry and main flow: mode choice, the launcher log, the child
// environment, the engine's arguments, the no-daemon or daemon run and the
// failure reports. The process's exit code is decided here.
struct ZelkLauncherMain {
  using Path = std::filesystem::path;
  using Env = std::map<std::string, std::string>;
  using LogCallback = std::function<void(const std::string&)>;

  // The executable's entry: runs main0 with the process environment and the
  // current directory. A failure that leaves main0 is reported as unhandled
  // and gives exit code 1.
  static int main(int argc, char** argv);
  static int main0(const std::vector<std::string>& args, const Env& env, const Path& workDir);
  static int launcherFlow(const std::vector<std::string>& args, const Env& env, const Path& workDir);

  static int runViaDaemon(const std::vector<std::string>& engineArgs, constants::OutFolderMode outMode,
                          const std::string& outDir, const std::vector<Path>& daemonClassPath, bool useFileLocks,
                          const Path& workDir, const Env& childEnv, const std::vector<std::string>& repositories,
                          std::ostream& err, const LogCallback& logCallback);

  static void logBspInfoMessage(const std::string& outDir, const std::string& regularOutDir);
  static std::string bspInfoMessage(const std::string& outDir, const std::string& regularOutDir);

  static constexpr int kMaxRetries = 10;
  static constexpr int kServerInitWaitMillis = 10000;
};

}  // namespace zelk::launcher
