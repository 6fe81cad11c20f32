#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.hpp"
#include "zelk/constants/OutFolderMode.hpp"
#include "zelk/launcher/TerminalDims.hpp"

namespace zelk::launcher {

struct ZelkProcessLauncher {
  // The values of configuration key `key` in the workspace: the option file
  // ".<key>", else ".config/<key>", else the key in the header of the first
  // existing of build.zelk.yaml, build.zelk. The first source that exists
  // wins, even when it yields no value; none gives no values.
  static std::vector<std::string> loadZelkConfig(const std::string& key, const std::filesystem::path& workDir);

  // The values of `key` in a header text (one text or a list of texts), each
  // interpolated with `env`.
  static std::vector<std::string> parseConfigFromHeader(const std::string& header, const std::string& key,
                                                        const std::map<std::string, std::string>& env);

  // JVM selection. The id is the first value of zelk-jvm-version, else the
  // default of the build information; "system" is the java on the search path.
  using Env = std::map<std::string, std::string>;

  // The major version the JVM id names: "zulu:25" and "name:25.0.4" give 25,
  // "system" and ids without a leading number in their version give none.
  static std::optional<int32_t> resolvedJvmMajor(const std::filesystem::path& workspace);
  static std::optional<int32_t> jvmMajorOf(const std::string& id);
  // The home of the configured JVM, provisioned (with zelk-jvm-index-version
  // and the repositories) into the caches of the regular output directory of
  // `env`; none for "system".
  static std::optional<std::filesystem::path> javaHome(const Env& env, const std::filesystem::path& workspace,
                                                       const std::vector<std::string>& repositories);
  // javaHome when zelk-jvm-version has a value, else none: a JVM chosen only
  // by default is not announced to children as JAVA_HOME.
  static std::optional<std::filesystem::path> configuredJavaHome(const Env& env, const std::filesystem::path& workspace,
                                                                 const std::vector<std::string>& repositories);
  // The java executable of javaHome, or "java" (found on the search path) for none.
  static std::string javaExe(const Env& env, const std::filesystem::path& workspace,
                             const std::vector<std::string>& repositories);
  // The values of zelk-jvm-opts, then JAVA_OPTS and JDK_JAVA_OPTIONS of `env`
  // split as a shell splits them.
  static std::vector<std::string> computeJvmOpts(const std::filesystem::path& workspace, const Env& env);
  // Whether os.name starts with "Windows", case included.
  static bool isWin();

  // --- The terminal size probe ---

  // The size of the launcher's terminal: the native query, else `tput`, else
  // 78 by 24; unknown without a console. Exceptions give unknown; other
  // errors (a native library that cannot be loaded) pass through.
  static DaemonRpc::TerminalDimsResult getTerminalDims();
  // (columns, rows) from the native terminal library, installed and loaded
  // on first use; none when it cannot tell.
  static std::optional<std::pair<int, int>> getNativeTerminalSize();
  // Runs `tput <query>` and parses its output; fails with "tput failed" on a
  // non-zero exit.
  static int getTerminalDim(const std::string& query, bool showErrors);
  // Whether `tput cols` and `tput lines` both work; found out once per process.
  static bool tputExists();

  // The engine's command line and child processes.
  using Path = std::filesystem::path;

  // The engine's JVM command up to and including the class path.
  static std::vector<std::string> zelkLaunchJvmCommand(const std::vector<Path>& classPath, const Env& env,
                                                       const Path& workDir,
                                                       const std::vector<std::string>& repositories);
  // Starts `command` in `runFolder`/sandbox with the engine's child environment.
  static platform::Process configureRunZelkProcess(const std::vector<std::string>& command, const Path& runFolder,
                                                   platform::Redirect input, platform::Redirect output,
                                                   platform::Redirect error, const Path& workDir, const Env& env,
                                                   const std::optional<Path>& javaHome);
  // Starts the daemon detached in `daemonDir`/sandbox, its output in
  // `daemonDir`/stdout and stderr; does not wait.
  static platform::Process launchZelkDaemon(const Path& daemonDir, constants::OutFolderMode outMode,
                                            const std::vector<Path>& classPath, bool useFileLocks,
                                            const Path& workDir, const Env& env,
                                            const std::vector<std::string>& repositories);
  // Runs the engine once in the launcher's streams and returns its exit code.
  static int launchZelkNoDaemon(const std::vector<std::string>& args, constants::OutFolderMode outMode,
                                const std::vector<Path>& classPath, const std::string& mainClass, bool useFileLocks,
                                const Path& workDir, const Env& env, const std::vector<std::string>& repositories);
  // Creates `runFolder`/sandbox with every missing parent.
  static void prepareZelkRunFolder(const Path& runFolder);
  // The absolute path of the launcher's own executable.
  static std::string getExecutablePath();
  // ZELK_SERVER_TIMEOUT_MILLIS of the launcher's process environment.
  static std::optional<std::string> zelkServerTimeout();
};

}  // namespace zelk::launcher
