#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/SystemProperties.hpp"
#include "resolver/jvm/JavaHomeDir.hpp"
#include "zelk/api/internal/ParseArgs.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/internal/OutputDirectoryLayout.hpp"
#include "zelk/launcher/CoursierClient.hpp"
#include "zelk/launcher/JvmSelection.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;
using Env = ZelkProcessLauncher::Env;

namespace {

std::optional<std::string> firstValue(const std::string& key, const fs::path& workspace) {
  std::vector<std::string> values = ZelkProcessLauncher::loadZelkConfig(key, workspace);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::string jvmId(const fs::path& workspace) {
  if (auto id = firstValue("zelk-jvm-version", workspace)) return *id;
  const auto& fallback = constants::BuildInfo::defaultJvmVersion();
  if (!fallback) throw lang::IllegalStateException("The default JVM is missing from the build information");
  return *fallback;
}

std::vector<std::string> shellArgsOf(const ZelkProcessLauncher::Env& env, const std::string& name) {
  auto it = env.find(name);
  return api::internal::ParseArgs::parseShellArgs(it == env.end() ? "" : it->second);
}

// Whether os.name starts with "Windows", case included.
bool isWin() { return platform::SystemProperties::get("os.name", "").starts_with("Windows"); }

}  // namespace

std::optional<int32_t> jvmMajorOf(const std::string& id) {
  if (id == "system") return std::nullopt;
  std::vector<std::string_view> parts = toolbox::splitDroppingTrailingEmpties(id, ':');
  if (parts.empty()) return std::nullopt;
  std::vector<std::string_view> numbers = toolbox::splitDroppingTrailingEmpties(parts.back(), '.');
  if (numbers.empty()) return std::nullopt;
  return toolbox::parseInt32(numbers.front());
}

std::optional<int32_t> resolvedJvmMajor(const fs::path& workspace) { return jvmMajorOf(jvmId(workspace)); }

std::optional<fs::path> ZelkProcessLauncher::javaHome(const Env& env, const fs::path& workspace,
                                                      const std::vector<std::string>& repositories) {
  std::string id = jvmId(workspace);
  std::optional<std::string> indexVersion = firstValue("zelk-jvm-index-version", workspace);
  if (id == "system") return std::nullopt;
  return CoursierClient::resolveJavaHome(id, indexVersion, internal::OutputDirectoryLayout::regularOutDir(env),
                                         repositories);
}

std::optional<fs::path> configuredJavaHome(const Env& env, const fs::path& workspace,
                                           const std::vector<std::string>& repositories) {
  if (ZelkProcessLauncher::loadZelkConfig("zelk-jvm-version", workspace).empty()) return std::nullopt;
  return ZelkProcessLauncher::javaHome(env, workspace, repositories);
}

std::string javaExe(const Env& env, const fs::path& workspace, const std::vector<std::string>& repositories) {
  std::optional<fs::path> home = ZelkProcessLauncher::javaHome(env, workspace, repositories);
  if (!home) return "java";
  return resolver::jvm::javaBinary(*home, isWin()).string();
}

std::vector<std::string> ZelkProcessLauncher::computeJvmOpts(const fs::path& workspace, const Env& env) {
  std::vector<std::string> options = loadZelkConfig("zelk-jvm-opts", workspace);
  for (const char* name : {"JAVA_OPTS", "JDK_JAVA_OPTIONS"}) {
    std::vector<std::string> split = shellArgsOf(env, name);
    options.insert(options.end(), split.begin(), split.end());
  }
  return options;
}

}  // namespace zelk::launcher
