/*
 * Decides which JVM runs the engine and with which options. jvmId is the common start: it yields
 * the configured id or the built-in default, from which jvmMajorOf reads a version number and
 * javaHome obtains an installation. The id "system" gives none in both, and javaExe turns that
 * into plain "java". Configuration is read again on each call, as nothing is cached here.
 */
#include <charconv>

#include "platform/SystemProperties.hpp"
#include "resolver/jvm/JavaHomeDir.hpp"
#include "zelk/api/internal/ParseArgs.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/internal/OutputDirectoryLayout.hpp"
#include "zelk/launcher/CoursierClient.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;

namespace {

// Further values of the key are ignored; a key that yields no value counts as unset.
std::optional<std::string> firstValue(const std::string& key, const fs::path& workspace) {
  std::vector<std::string> values = ZelkProcessLauncher::loadZelkConfig(key, workspace);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::string jvmId(const fs::path& workspace) {
  if (auto id = firstValue("zelk-jvm-version", workspace)) return *id;
  const auto& fallback = constants::BuildInfo::defaultJvmVersion();
  // Reached only when the workspace names no version and the build information has no default
  // either.
  if (!fallback) throw lang::IllegalStateException("The default JVM is missing from the build information");
  return *fallback;
}

// The parts between separators, without the empty ones at the end.
std::vector<std::string> partsOf(const std::string& text, char separator) {
  // Empty parts at the front or in the middle stay: ".5" split at "." gives "" and "5", while
  // "25." gives just "25". Empty text, or separators alone, gives no parts, so callers check
  // before using front() or back().
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  return parts;
}

std::optional<int32_t> parseInt32(std::string text) {
  // std::from_chars accepts a minus sign but no plus, so one leading plus is removed. "+-5" keeps
  // its plus and is therefore rejected instead of being read as -5.
  if (text.starts_with("+") && text.size() > 1 && text[1] != '-') text.erase(0, 1);
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits: "25-ea" stops early and "2147483648" overflows, so
  // both give none.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string> shellArgsOf(const ZelkProcessLauncher::Env& env, const std::string& name) {
  auto it = env.find(name);
  // An unset variable is parsed as empty text, the same as one set to nothing.
  return api::internal::ParseArgs::parseShellArgs(it == env.end() ? "" : it->second);
}

}  // namespace

std::optional<int32_t> ZelkProcessLauncher::jvmMajorOf(const std::string& id) {
  if (id == "system") return std::nullopt;
  std::vector<std::string> parts = partsOf(id, ':');
  if (parts.empty()) return std::nullopt;
  // Only the part after the last colon is examined, and of that the piece before the first dot.
  // "a:b:17.0.2" leads to "17.0.2" and then 17.
  std::vector<std::string> numbers = partsOf(parts.back(), '.');
  if (numbers.empty()) return std::nullopt;
  return parseInt32(numbers.front());
}

std::optional<int32_t> ZelkProcessLauncher::resolvedJvmMajor(const fs::path& workspace) {
  return jvmMajorOf(jvmId(workspace));
}

std::optional<fs::path> ZelkProcessLauncher::javaHome(const Env& env, const fs::path& workspace,
                                                      const std::vector<std::string>& repositories) {
  std::string id = jvmId(workspace);
  // Read before the "system" check, so an exception from this lookup surfaces for that id as well.
  std::optional<std::string> indexVersion = firstValue("zelk-jvm-index-version", workspace);
  if (id == "system") return std::nullopt;
  return CoursierClient::resolveJavaHome(id, indexVersion, internal::OutputDirectoryLayout::regularOutDir(env),
                                         repositories);
}

std::optional<fs::path> ZelkProcessLauncher::configuredJavaHome(const Env& env, const fs::path& workspace,
                                                                const std::vector<std::string>& repositories) {
  // Checked here because jvmId would silently fall back to the default. A configured "system"
  // passes this test but still gives none from javaHome.
  if (loadZelkConfig("zelk-jvm-version", workspace).empty()) return std::nullopt;
  return javaHome(env, workspace, repositories);
}

std::string ZelkProcessLauncher::javaExe(const Env& env, const fs::path& workspace,
                                         const std::vector<std::string>& repositories) {
  std::optional<fs::path> home = javaHome(env, workspace, repositories);
  if (!home) return "java";
  return resolver::jvm::javaBinary(*home, isWin()).string();
}

std::vector<std::string> ZelkProcessLauncher::computeJvmOpts(const fs::path& workspace, const Env& env) {
  std::vector<std::string> options = loadZelkConfig("zelk-jvm-opts", workspace);
  for (const char* name : {"JAVA_OPTS", "JDK_JAVA_OPTIONS"}) {
    std::vector<std::string> split = shellArgsOf(env, name);
    // Appended in order with duplicates kept, so the configured options stay ahead of those from
    // the environment.
    options.insert(options.end(), split.begin(), split.end());
  }
  return options;
}

bool ZelkProcessLauncher::isWin() { return platform::SystemProperties::get("os.name", "").starts_with("Windows"); }

}  // namespace zelk::launcher
