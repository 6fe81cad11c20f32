#include "zelk/client/ClientUtil.hpp"

#include <array>
#include <string_view>

#include "base/toolbox/Text.hpp"
#include "base/toolbox/TextFiles.hpp"
#include "platform/Files.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/constants/Util.hpp"

namespace zelk::client {

namespace {

constexpr std::array<std::string_view, 9> kStandardGroups = {"user", "jdk",    "file", "java", "os",
                                                             "sun",  "native", "line", "path"};

bool inStandardGroup(std::string_view name) {
  // A name without a dot is its own first segment. "user.dir" is held back, while "javax.x" passes
  // because "javax" is not "java".
  std::string_view first = name.substr(0, name.find('.'));
  for (std::string_view group : kStandardGroups)
    if (first == group) return true;
  return false;
}

}  // namespace

std::map<std::string, std::string> ClientUtil::getUserSetProperties() {
  return platform::SystemProperties::matching([](const std::string& name) { return !inStandardGroup(name); });
}

std::vector<std::string> ClientUtil::readOptsFileLines(const std::filesystem::path& file, const Env& env) {
  if (!platform::existsFollowingLinks(file)) return {};
  std::vector<std::string> values;
  std::string text = toolbox::readUtf8File(file);
  for (std::string_view line : toolbox::splitLines(text)) {
    std::string_view content = toolbox::trimControlAndSpace(line);
    if (content.empty() || content.starts_with('#')) continue;
    values.push_back(constants::Util::interpolateEnvVars(std::string(line), env, &constants::Util::throwMissingEnvVar));
  }
  return values;
}

}  // namespace zelk::client
