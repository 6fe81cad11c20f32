#include "zelk/launcher/ZelkProcessLauncher.hpp"

#include <optional>

#include "base/toolbox/TextFiles.hpp"
#include "zelk/api/OneOrMore.hpp"
#include "zelk/client/ClientUtil.hpp"
#include "zelk/constants/Util.hpp"
#include "zelk/internal/Util.hpp"

namespace zelk::launcher {

namespace {

// The values of `key` in a header text (one text or a list of texts), each
// interpolated with `env`.
std::vector<std::string> parseConfigFromHeader(const std::string& header, const std::string& key,
                                               const std::map<std::string, std::string>& env) {
  // A key without a value (null) has no values.
  using Values = std::optional<api::OneOrMore<std::string>>;
  static const api::JsonFormat<Values> format = api::JsonFormat<Values>::derived();
  Values values = internal::Util::parseBuildHeaderValue<Values>(header, key, std::nullopt, format);
  std::vector<std::string> interpolated;
  if (!values) return interpolated;
  for (const std::string& value : values->value)
    interpolated.push_back(constants::Util::interpolateEnvVars(value, env, &constants::Util::throwMissingEnvVar));
  return interpolated;
}

}  // namespace

std::vector<std::string> ZelkProcessLauncher::loadZelkConfig(const std::string& key,
                                                             const std::filesystem::path& workDir) {
  std::filesystem::path keyFile = workDir / ("." + key);
  std::filesystem::path configFile = workDir / ".config" / key;
  std::shared_ptr<const std::map<std::string, std::string>> interpolation = internal::Util::envForInterpolation(workDir);
  const std::map<std::string, std::string>& env = *interpolation;

  if (toolbox::existsFollowingLinks(keyFile)) return client::ClientUtil::readOptsFileLines(keyFile, env);
  if (toolbox::existsFollowingLinks(configFile)) return client::ClientUtil::readOptsFileLines(configFile, env);
  for (const char* name : {"build.zelk.yaml", "build.zelk"}) {
    std::filesystem::path buildFile = workDir / name;
    if (!toolbox::existsFollowingLinks(buildFile)) continue;
    std::string header = constants::Util::readBuildHeader(buildFile, name, false);
    return parseConfigFromHeader(header, key, env);
  }
  return {};
}

}  // namespace zelk::launcher
