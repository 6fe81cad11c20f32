#include "zelk/launcher/ZelkProcessLauncher.hpp"

#include <optional>

#include "base/toolbox/TextFiles.hpp"
#include "zelk/api/OneOrMore.hpp"
#include "zelk/client/ClientUtil.hpp"
#include "zelk/constants/Util.hpp"
#include "zelk/internal/Util.hpp"

namespace zelk::launcher {

namespace {

using Env = std::map<std::string, std::string>;

// The values of `key` in the header as they stand; a key without a value
// (null) has none.
std::vector<std::string> headerValues(const std::string& header, const std::string& key) {
  using Values = std::optional<api::OneOrMore<std::string>>;
  static const api::JsonFormat<Values> format = api::JsonFormat<Values>::derived();
  Values values = internal::Util::parseBuildHeaderValue<Values>(header, key, std::nullopt, format);
  return values ? std::move(values->value) : std::vector<std::string>();
}

std::vector<std::string> interpolated(const std::vector<std::string>& values, const Env& env) {
  std::vector<std::string> result;
  for (const std::string& value : values)
    result.push_back(constants::Util::interpolateEnvVars(value, env, &constants::Util::throwMissingEnvVar));
  return result;
}

}  // namespace

std::vector<std::string> ZelkProcessLauncher::loadZelkConfig(const std::string& key,
                                                             const std::filesystem::path& workDir) {
  std::filesystem::path keyFile = workDir / ("." + key);
  std::filesystem::path configFile = workDir / ".config" / key;
  // Most keys are set nowhere, so the variables are gathered only for values to interpolate.
  auto env = [&workDir] { return internal::Util::envForInterpolation(workDir); };

  if (toolbox::existsFollowingLinks(keyFile)) return client::ClientUtil::readOptsFileLines(keyFile, *env());
  if (toolbox::existsFollowingLinks(configFile)) return client::ClientUtil::readOptsFileLines(configFile, *env());
  for (const char* name : {"build.zelk.yaml", "build.zelk"}) {
    std::filesystem::path buildFile = workDir / name;
    if (!toolbox::existsFollowingLinks(buildFile)) continue;
    std::vector<std::string> values = headerValues(constants::Util::readBuildHeader(buildFile, name, false), key);
    return values.empty() ? values : interpolated(values, *env());
  }
  return {};
}

}  // namespace zelk::launcher
