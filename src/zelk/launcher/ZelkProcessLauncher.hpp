#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.hpp"
#include "zelk/constants/OutFolderMode.hpp"
#include "zelk/launcher/RunContext.hpp"
#include "zelk/launcher/TerminalDims.hpp"

namespace zelk::launcher {

// What the main flow and the daemon protocol ask of the engine's process: the
// workspace's configuration, the JVM and its options, the run folder, the two
// ways of starting the engine, the terminal size. The steps live with their
// jobs: JvmSelection.hpp, EngineCommandLine.hpp, Tput.hpp, each with the
// source of its name.
struct ZelkProcessLauncher {
  using Env = std::map<std::string, std::string>;
  using Path = std::filesystem::path;

  // The values of configuration key `key` in the workspace: the option file
  // ".<key>", else ".config/<key>", else the key in the header of the first
  // existing of build.zelk.yaml, build.zelk. The first source that exists
  // wins, even when it yields no value; none gives no values.
  static std::vector<std::string> loadZelkConfig(const std::string& key, const Path& workDir);

  // The home of the configured JVM of the run's workspace, provisioned (with
  // zelk-jvm-index-version and the repositories) into the caches of the run's
  // regular output directory; none for "system". The id is the first value of
  // zelk-jvm-version, else the default of the build information.
  static std::optional<Path> javaHome(const RunContext& run, const std::vector<std::string>& repositories);
  // The values of zelk-jvm-opts, then JAVA_OPTS and JDK_JAVA_OPTIONS of `env`
  // split as a shell splits them.
  static std::vector<std::string> computeJvmOpts(const Path& workspace, const Env& env);

  // The size of the launcher's terminal: the native query, else `tput`, else
  // 78 by 24; unknown without a console. Exceptions give unknown; other
  // errors (a native library that cannot be loaded) pass through.
  static DaemonRpc::TerminalDimsResult getTerminalDims();

  // Starts the daemon detached in `daemonDir`/sandbox, its output in
  // `daemonDir`/stdout and stderr; does not wait.
  static platform::Process launchZelkDaemon(const Path& daemonDir, constants::OutFolderMode outMode,
                                            const std::vector<std::string>& classPath, bool useFileLocks,
                                            const RunContext& run, const Env& env,
                                            const std::vector<std::string>& repositories);
  // Runs the engine once in the launcher's streams, in a run folder of the
  // run's active output directory, and returns its exit code.
  static int launchZelkNoDaemon(const std::vector<std::string>& args, constants::OutFolderMode outMode,
                                const std::vector<std::string>& classPath, const std::string& mainClass,
                                bool useFileLocks, const RunContext& run, const Env& env,
                                const std::vector<std::string>& repositories);
  // Creates `runFolder`/sandbox with every missing parent.
  static void prepareZelkRunFolder(const Path& runFolder);
};

}  // namespace zelk::launcher
