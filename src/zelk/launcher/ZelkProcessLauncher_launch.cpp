// The two ways of starting the engine: the detached daemon and the one-off
// no-daemon child.
#include <cstdint>
#include <cstdio>

#include "base/lang/FileErrors.hpp"
#include "base/lang/Throwable.hpp"
#include "base/toolbox/Uuid.hpp"
#include "platform/Files.hpp"
#include "platform/ForegroundChildSignals.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/client/ClientUtil.hpp"
#include "zelk/client/SecretProperties.hpp"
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

void createDirectories(const Path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) lang::throwFileError(dir, error);
}

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

platform::Process ZelkProcessLauncher::launchZelkDaemon(const Path& daemonDir, constants::OutFolderMode outMode,
                                                        const std::vector<std::string>& classPath, bool useFileLocks,
                                                        const RunContext& run, const Env& env,
                                                        const std::vector<std::string>& repositories) {
  std::vector<std::string> command = zelkLaunchJvmCommand(classPath, env, run, repositories);
  command.insert(command.end(), {"zelk.daemon.ZelkDaemonMain", api::PathRef::toAbsString(daemonDir), modeName(outMode),
                                 flag(useFileLocks)});
  // The daemon outlives the launcher: keeping the launcher's standard input
  // open would hold its terminal or pipe for good. The engine gets the user's
  // input through the connection instead.
  return configureRunZelkProcess(
      command, daemonDir, platform::Redirect::null(), platform::Redirect::writeTo(daemonDir / "stdout"),
      platform::Redirect::writeTo(daemonDir / "stderr"), run.workDir, env, configuredJavaHome(run, repositories));
}

int ZelkProcessLauncher::launchZelkNoDaemon(const std::vector<std::string>& args, constants::OutFolderMode outMode,
                                            const std::vector<std::string>& classPath, const std::string& mainClass,
                                            bool useFileLocks, const RunContext& run, const Env& env,
                                            const std::vector<std::string>& repositories) {
  Path runFolder = run.outDir / "zelk-no-daemon" / runId();
  Path secretsFile = runFolder / kSecretPropertiesFile;
  UserPropertyOptions userProperties = UserPropertyOptions::current(secretsFile);
  std::vector<std::string> command = zelkLaunchJvmCommand(classPath, env, run, repositories);
  command = concat(std::move(command), userProperties.options);
  command.insert(command.end(),
                 {mainClass, api::PathRef::toAbsString(runFolder), modeName(outMode), flag(useFileLocks)});
  command = concat(std::move(command), loadZelkConfig("zelk-opts", run.workDir));
  command = concat(std::move(command), args);
  std::optional<Path> javaHome = configuredJavaHome(run, repositories);

  // From the run folder's creation to its removal, a signal that ends the
  // engine leaves the launcher in place to remove it (and the secrets in it).
  platform::ForegroundChildSignals signals;
  prepareZelkRunFolder(runFolder);
  std::optional<platform::Process> child;
  try {
    if (!userProperties.secretArgumentFile.empty())
      platform::writeNewPrivateFile(secretsFile, userProperties.secretArgumentFile);
    child.emplace(configureRunZelkProcess(command, runFolder, platform::Redirect::inherit(),
                                          platform::Redirect::inherit(), platform::Redirect::inherit(), run.workDir,
                                          env, javaHome));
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
  if (fs::exists(fs::symlink_status(runFolder))) platform::removeRecursively(runFolder);
  return code;
}

void ZelkProcessLauncher::prepareZelkRunFolder(const Path& runFolder) { createDirectories(runFolder / "sandbox"); }

}  // namespace zelk::launcher
