#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace zelk::launcher {

// The launcher's entry and main flow: mode choice, the launcher log, the child
// environment, the engine's arguments, the no-daemon or daemon run and the
// failure reports. The process's exit code is decided here.
struct ZelkLauncherMain {
  using Path = std::filesystem::path;
  using Env = std::map<std::string, std::string>;

  // The executable's entry: runs main0 with the process environment and the
  // current directory. A failure that leaves main0 is reported as unhandled
  // and gives exit code 1.
  static int main(int argc, char** argv);

  // The note on the output directory that a BSP run prints first.
  static std::string bspInfoMessage(const std::string& outDir, const std::string& regularOutDir);
};

}  // namespace zelk::launcher
