#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

// The two halves of starting the engine that the daemon and the no-daemon run
// share: its JVM command and the child process in a run folder.
namespace zelk::launcher {

// The engine's JVM command up to and including the class path.
// The relativizer test reads `env`, the server time-out the run's process environment.
std::vector<std::string> zelkLaunchJvmCommand(const std::vector<std::string>& classPath,
                                              const ZelkProcessLauncher::Env& env, const RunContext& run,
                                              const std::vector<std::string>& repositories);
// Starts `command` in `runFolder`/sandbox with the engine's child environment.
platform::Process configureRunZelkProcess(const std::vector<std::string>& command,
                                          const std::filesystem::path& runFolder, platform::Redirect input,
                                          platform::Redirect output, platform::Redirect error,
                                          const std::filesystem::path& workDir, const ZelkProcessLauncher::Env& env,
                                          const std::optional<std::filesystem::path>& javaHome);

}  // namespace zelk::launcher
