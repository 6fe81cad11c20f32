#include "zelk/launcher/EngineCommandLine.hpp"

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/Files.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/api/internal/PathAliasing.hpp"
#include "zelk/launcher/JvmSelection.hpp"

namespace zelk::launcher {

using Path = ZelkProcessLauncher::Path;
using Env = ZelkProcessLauncher::Env;

namespace {

std::string valueOr(const Env& env, const std::string& key, const std::string& fallback) {
  auto it = env.find(key);
  return it == env.end() ? fallback : it->second;
}

// The absolute path of the launcher's own executable.
std::string getExecutablePath() {
  try {
    return api::PathRef::toAbsString(platform::executablePath());
  } catch (const lang::Throwable&) {
    throw lang::RuntimeException("Failed to determine Zelk client executable path", lang::Thrown::current());
  }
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

}  // namespace

std::vector<std::string> zelkLaunchJvmCommand(const std::vector<std::string>& classPath, const Env& env,
                                              const RunContext& run, const std::vector<std::string>& repositories) {
  std::vector<std::string> command{javaExe(run, repositories)};
  for (const auto& [name, value] :
       platform::SystemProperties::matching([](const std::string& name) { return name.starts_with("ZELK_"); }))
    command.push_back("-D" + name + "=" + value);
  if (auto timeout = run.variable("ZELK_SERVER_TIMEOUT_MILLIS")) command.push_back("-Dzelk.server_timeout=" + *timeout);
  command.insert(command.end(),
                 {"-Dfile.encoding=UTF-8", "-Dsun.stdout.encoding=UTF-8", "-Dsun.stderr.encoding=UTF-8"});
  if (auto major = resolvedJvmMajor(run.workDir); major && *major >= 23)
    command.insert(command.end(), {"--sun-misc-unsafe-memory-access=allow", "--enable-native-access=ALL-UNNAMED"});
  if (!valueOr(env, "PATHKIT_PATH_RELATIVIZER_BASE", "").empty())
    command.push_back("-Dsbt.io.implicit.relative.glob.conversion=allow");
  std::vector<std::string> jvmOptions = ZelkProcessLauncher::loadZelkConfig("zelk-jvm-opts", run.workDir);
  command.insert(command.end(), jvmOptions.begin(), jvmOptions.end());
  command.push_back("-cp");
  std::string joined;
  for (const std::string& entry : classPath) {
    if (!joined.empty()) joined += ":";
    joined += entry;
  }
  command.push_back(joined);
  return command;
}

platform::Process configureRunZelkProcess(const std::vector<std::string>& command, const Path& runFolder,
                                          platform::Redirect input, platform::Redirect output, platform::Redirect error,
                                          const Path& workDir, const Env& env, const std::optional<Path>& javaHome) {
  ZelkProcessLauncher::prepareZelkRunFolder(runFolder);
  Path sandbox = runFolder / "sandbox";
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

}  // namespace zelk::launcher
