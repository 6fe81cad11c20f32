// The engine's command line, its child environment and the two ways of
// starting it: the detached daemon and the one-off no-daemon child.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/lang/FileErrors.hpp"
#include "base/lang/Throwable.hpp"
#include "base/toolbox/Text.hpp"
#include "base/toolbox/Uuid.hpp"
#include "platform/Files.hpp"
#include "platform/ForegroundChildSignals.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/api/Paths.hpp"
#include "zelk/api/internal/PathAliasing.hpp"
#include "zelk/client/ClientUtil.hpp"
#include "zelk/client/SecretProperties.hpp"
#include "zelk/internal/OutputDirectoryLayout.hpp"
#include "zelk/launcher/EngineCommandLine.hpp"
#include "zelk/launcher/JvmSelection.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;
using Path = ZelkProcessLauncher::Path;
using Env = ZelkProcessLauncher::Env;

namespace {

std::string modeName(constants::OutFolderMode mode) { return constants::OutFolderModes::lowerName(mode); }

const char* flag(bool value) { return value ? "true" : "false"; }

std::string valueOr(const Env& env, const std::string& key, const std::string& fallback) {
  auto it = env.find(key);
  return it == env.end() ? fallback : it->second;
}

// Eight hexadecimal digits from a random version-4 UUID folded to 32 bits.
std::string runId() {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", toolbox::Uuid::random().hash32());
  return text;
}

// One argument of a JVM argument file: quoted, with backslash escapes.
std::string argumentFileEntry(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      default: out += c;
    }
  }
  return out + "\"\n";
}

const char* const kSecretPropertiesFile = "user-properties.args";

// The user-set properties: "-D" elements on the command line, except the
// secret ones, which go into an argument file that `file` names.
struct UserPropertyOptions {
  std::vector<std::string> options;
  std::string secretArgumentFile;  // empty: no secret property

  static UserPropertyOptions current(const Path& file) {
    UserPropertyOptions result;
    for (const auto& [name, value] : client::ClientUtil::getUserSetProperties()) {
      std::string option = "-D" + name + "=" + value;
      // The command line is readable by every local user.
      if (client::SecretProperties::isSecretName(name))
        result.secretArgumentFile += argumentFileEntry(option);
      else
        result.options.push_back(std::move(option));
    }
    if (!result.secretArgumentFile.empty()) result.options.push_back("@" + api::PathRef::toAbsString(file));
    return result;
  }
};

// The absolute path of the launcher's own executable.
std::string getExecutablePath() {
  try {
    return api::PathRef::toAbsString(platform::executablePath());
  } catch (const lang::Throwable&) {
    throw lang::RuntimeException("Failed to determine Zelk client executable path", lang::Thrown::current());
  }
}

// ZELK_SERVER_TIMEOUT_MILLIS of the launcher's process environment.
std::optional<std::string> zelkServerTimeout() {
  const char* value = std::getenv("ZELK_SERVER_TIMEOUT_MILLIS");
  if (!value) return std::nullopt;
  return std::string(value);
}

Env childEnvironment(const Path& sandbox, const Path& workDir, const Env& env, const std::optional<Path>& javaHome) {
  Env child = env;
  for (auto& [key, value] : api::internal::PathAliasing::workspaceEnvVarsForCwd(sandbox, workDir)) child[key] = value;
  child["ZELK_ENABLE_STATIC_CHECKS"] = "true";
  if (!env.contains("ZELK_EXECUTABLE_PATH")) child["ZELK_EXECUTABLE_PATH"] = getExecutablePath();
  std::string javaOpts(
      toolbox::trimControlAndSpace(valueOr(env, "JDK_JAVA_OPTIONS", "") + " " + valueOr(env, "JAVA_OPTS", "")));
  if (!javaOpts.empty()) child["JDK_JAVA_OPTIONS"] = javaOpts;
  if (javaHome) child["JAVA_HOME"] = api::PathRef::toAbsString(*javaHome);
  return child;
}

void createDirectories(const Path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) lang::throwFileError(dir, error);
}

// Removes `dir` and what it holds; links inside are removed, not followed.
void removeRecursively(const Path& dir) {
  std::error_code error;
  fs::remove_all(dir, error);
  if (error) lang::throwFileError(dir, error);
}

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

std::vector<std::string> zelkLaunchJvmCommand(const std::vector<Path>& classPath, const Env& env, const Path& workDir,
                                              const std::vector<std::string>& repositories) {
  std::vector<std::string> command{javaExe(env, workDir, repositories)};
  for (const auto& [name, value] :
       platform::SystemProperties::matching([](const std::string& name) { return name.starts_with("ZELK_"); }))
    command.push_back("-D" + name + "=" + value);
  if (auto timeout = zelkServerTimeout()) command.push_back("-Dzelk.server_timeout=" + *timeout);
  command.insert(command.end(),
                 {"-Dfile.encoding=UTF-8", "-Dsun.stdout.encoding=UTF-8", "-Dsun.stderr.encoding=UTF-8"});
  if (auto major = resolvedJvmMajor(workDir); major && *major >= 23)
    command.insert(command.end(), {"--sun-misc-unsafe-memory-access=allow", "--enable-native-access=ALL-UNNAMED"});
  if (!valueOr(env, "PATHKIT_PATH_RELATIVIZER_BASE", "").empty())
    command.push_back("-Dsbt.io.implicit.relative.glob.conversion=allow");
  command = concat(std::move(command), ZelkProcessLauncher::loadZelkConfig("zelk-jvm-opts", workDir));
  command.push_back("-cp");
  std::string joined;
  for (const Path& entry : classPath) {
    if (!joined.empty()) joined += ":";
    joined += entry.string();
  }
  command.push_back(joined);
  return command;
}

platform::Process configureRunZelkProcess(const std::vector<std::string>& command, const Path& runFolder,
                                          platform::Redirect input, platform::Redirect output, platform::Redirect error,
                                          const Path& workDir, const Env& env, const std::optional<Path>& javaHome) {
  Path sandbox = runFolder / "sandbox";
  createDirectories(sandbox);
  api::internal::PathAliasing::ensureProcessCwdAliases(sandbox, [&workDir] { return workDir; });
  platform::ProcessSetup processSetup;
  // A child that does not write to the launcher's own output is the daemon,
  // which outlives the launcher: in a session of its own, no signal of the
  // launcher's terminal reaches it.
  processSetup.detached = output.kind() != platform::Redirect::Kind::Inherit;
  processSetup.command = command;
  processSetup.directory = sandbox;
  processSetup.environment = childEnvironment(sandbox, workDir, env, javaHome);
  processSetup.inheritEnvironment = true;
  processSetup.input = std::move(input);
  processSetup.output = std::move(output);
  processSetup.error = std::move(error);
  return platform::Process::start(processSetup);
}

platform::Process ZelkProcessLauncher::launchZelkDaemon(const Path& daemonDir, constants::OutFolderMode outMode,
                                                        const std::vector<Path>& classPath, bool useFileLocks,
                                                        const Path& workDir, const Env& env,
                                                        const std::vector<std::string>& repositories) {
  std::vector<std::string> command = zelkLaunchJvmCommand(classPath, env, workDir, repositories);
  command.insert(command.end(), {"zelk.daemon.ZelkDaemonMain", api::PathRef::toAbsString(daemonDir),
                                 modeName(outMode), flag(useFileLocks)});
  // The daemon outlives the launcher: keeping the launcher's standard input
  // open would hold its terminal or pipe for good. The engine gets the user's
  // input through the connection instead.
  return configureRunZelkProcess(command, daemonDir, platform::Redirect::null(),
                                 platform::Redirect::writeTo(daemonDir / "stdout"),
                                 platform::Redirect::writeTo(daemonDir / "stderr"), workDir, env,
                                 configuredJavaHome(env, workDir, repositories));
}

int ZelkProcessLauncher::launchZelkNoDaemon(const std::vector<std::string>& args, constants::OutFolderMode outMode,
                                            const std::vector<Path>& classPath, const std::string& mainClass,
                                            bool useFileLocks, const Path& workDir, const Env& env,
                                            const std::vector<std::string>& repositories) {
  Path outDir = api::Paths::resolve(workDir, internal::OutputDirectoryLayout::outDir(outMode, workDir, env));
  Path runFolder = outDir / "zelk-no-daemon" / runId();
  Path secretsFile = runFolder / kSecretPropertiesFile;
  UserPropertyOptions userProperties = UserPropertyOptions::current(secretsFile);
  std::vector<std::string> command = zelkLaunchJvmCommand(classPath, env, workDir, repositories);
  command = concat(std::move(command), userProperties.options);
  command.insert(command.end(),
                 {mainClass, api::PathRef::toAbsString(runFolder), modeName(outMode), flag(useFileLocks)});
  command = concat(std::move(command), loadZelkConfig("zelk-opts", workDir));
  command = concat(std::move(command), args);
  std::optional<Path> javaHome = configuredJavaHome(env, workDir, repositories);

  // From the run folder's creation to its removal, a signal that ends the
  // engine leaves the launcher in place to remove it (and the secrets in it).
  platform::ForegroundChildSignals signals;
  prepareZelkRunFolder(runFolder);
  std::optional<platform::Process> child;
  try {
    if (!userProperties.secretArgumentFile.empty())
      platform::writeNewPrivateFile(secretsFile, userProperties.secretArgumentFile);
    child.emplace(configureRunZelkProcess(command, runFolder, platform::Redirect::inherit(),
                                          platform::Redirect::inherit(), platform::Redirect::inherit(), workDir, env,
                                          javaHome));
  } catch (...) {
    // The run folder stays for inspection, but not the secrets in it.
    std::error_code ignored;
    fs::remove(secretsFile, ignored);
    throw;
  }
  int code;
  try {
    code = signals.waitFor(*child);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(runFolder, ignored);
    throw;
  }
  if (fs::exists(fs::symlink_status(runFolder))) removeRecursively(runFolder);
  return code;
}

void ZelkProcessLauncher::prepareZelkRunFolder(const Path& runFolder) { createDirectories(runFolder / "sandbox"); }

}  // namespace zelk::launcher
