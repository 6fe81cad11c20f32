/*
 * Works out which JVM the engine runs on and which options it gets, from the workspace's
 * configuration and, for the options, two environment variables.
 */
#include "zelk/api/internal/ParseArgs.hpp"
#include "zelk/launcher/CoursierClient.hpp"
#include "zelk/launcher/JvmSelection.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;
using Env = ZelkProcessLauncher::Env;

namespace {

std::vector<std::string> shellArgsOf(const ZelkProcessLauncher::Env& env, const std::string& name) {
  auto it = env.find(name);
  return api::internal::ParseArgs::parseShellArgs(it == env.end() ? "" : it->second);
}

}  // namespace

std::optional<fs::path> ZelkProcessLauncher::javaHome(const RunContext& run,
                                                      const std::vector<std::string>& repositories) {
  std::string id = jvmId(run.workDir);
  // Returned before the index version is read and the client is called, so nothing is provisioned
  // for "system".
  if (id == "system") return std::nullopt;
  std::vector<std::string> indexVersions = loadZelkConfig("zelk-jvm-index-version", run.workDir);
  std::optional<std::string> indexVersion;
  // The first value counts and later ones are ignored; with none, no version is passed on.
  if (!indexVersions.empty()) indexVersion = indexVersions.front();
  return CoursierClient::resolveJavaHome(id, indexVersion, run, repositories);
}

std::vector<std::string> ZelkProcessLauncher::computeJvmOpts(const fs::path& workspace, const Env& env) {
  std::vector<std::string> options = loadZelkConfig("zelk-jvm-opts", workspace);
  for (const char* name : {"JAVA_OPTS", "JDK_JAVA_OPTIONS"}) {
    std::vector<std::string> split = shellArgsOf(env, name);
    // Appended in a fixed order: -Xmx1g in the workspace and a JAVA_OPTS of -Xmx2g -ea give
    // -Xmx1g, -Xmx2g, -ea.
    options.insert(options.end(), split.begin(), split.end());
  }
  return options;
}

}  // namespace zelk::launcher
