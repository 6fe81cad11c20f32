#include "zelk/launcher/ZelkProcessLauncher.hpp"

#include <optional>

#include "platform/Files.hpp"
#include "zelk/api/OneOrMore.hpp"
#include "zelk/client/ClientUtil.hpp"
#include "zelk/constants/Util.hpp"
#include "zelk/internal/Util.hpp"

namespace zelk::launcher {

namespace {

// The values of `key` in the header as they stand; a key without a value
// (null) has none.
std::vector<std::string> headerValues(const std::string& header, const std::string& key) {
  using Values = std::optional<api::OneOrMore<std::string>>;
  static const api::JsonFormat<Values> format = api::JsonFormat<Values>::derived();
  Values values = internal::Util::parseBuildHeaderValue<Values>(header, key, std::nullopt, format);
  return values ? std::move(values->value) : std::vector<std::string>();
}

// Only a value with a `$` refers to variables, so the others need none gathered.
template <typename EnvSource>
std::vector<std::string> interpolated(std::vector<std::string> values, const EnvSource& env) {
  for (std::string& value : values)
    if (value.find('$') != std::string::npos)
      value = constants::Util::interpolateEnvVars(value, *env(), &constants::Util::throwMissingEnvVar);
  return values;
}

}  // namespace

std::vector<std::string> ZelkProcessLauncher::loadZelkConfig(const std::string& key,
                                                             const std::filesystem::path& workDir) {
  // Looked up as texts: making paths of them costs several times the lookups.
  std::string folder = workDir.native();
  if (!folder.empty() && !folder.ends_with('/')) folder += '/';
  // Most keys are set nowhere, so the variables are gathered only for values to interpolate.
  auto env = [&workDir] { return internal::Util::envForInterpolation(workDir); };

  for (const std::string& optsFile : {folder + "." + key, folder + ".config/" + key})
    if (platform::existsFollowingLinks(optsFile)) return client::ClientUtil::readOptsFileLines(optsFile, *env());
  for (const char* name : {"build.zelk.yaml", "build.zelk"}) {
    std::string buildFile = folder + name;
    if (!platform::existsFollowingLinks(buildFile)) continue;
    std::vector<std::string> values = headerValues(constants::Util::readBuildHeader(buildFile, name, false), key);
    return interpolated(std::move(values), env);
  }
  return {};
}

}  // namespace zelk::launcher
