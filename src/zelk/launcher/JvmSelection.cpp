#include "zelk/launcher/JvmSelection.hpp"

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/SystemProperties.hpp"
#include "resolver/jvm/JavaHomeDir.hpp"
#include "zelk/constants/BuildInfo.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;

namespace {

// Whether os.name starts with "Windows", case included.
bool isWin() { return platform::SystemProperties::get("os.name", "").starts_with("Windows"); }

}  // namespace

std::string jvmId(const fs::path& workspace) {
  std::vector<std::string> configured = ZelkProcessLauncher::loadZelkConfig("zelk-jvm-version", workspace);
  if (!configured.empty()) return configured.front();
  const auto& fallback = constants::BuildInfo::defaultJvmVersion();
  if (!fallback) throw lang::IllegalStateException("The default JVM is missing from the build information");
  return *fallback;
}

std::optional<int32_t> jvmMajorOf(const std::string& id) {
  if (id == "system") return std::nullopt;
  std::vector<std::string_view> parts = toolbox::splitDroppingTrailingEmpties(id, ':');
  if (parts.empty()) return std::nullopt;
  std::vector<std::string_view> numbers = toolbox::splitDroppingTrailingEmpties(parts.back(), '.');
  if (numbers.empty()) return std::nullopt;
  return toolbox::parseInt32(numbers.front());
}

std::optional<int32_t> resolvedJvmMajor(const fs::path& workspace) { return jvmMajorOf(jvmId(workspace)); }

std::optional<fs::path> configuredJavaHome(const RunContext& run, const std::vector<std::string>& repositories) {
  if (ZelkProcessLauncher::loadZelkConfig("zelk-jvm-version", run.workDir).empty()) return std::nullopt;
  return ZelkProcessLauncher::javaHome(run, repositories);
}

std::string javaExe(const RunContext& run, const std::vector<std::string>& repositories) {
  std::optional<fs::path> home = ZelkProcessLauncher::javaHome(run, repositories);
  if (!home) return "java";
  return resolver::jvm::javaBinary(*home, isWin()).string();
}

}  // namespace zelk::launcher
