#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zelk::launcher {

struct ZelkProcessLauncher {
  // The values of configuration key `key` in the workspace: the option file
  // ".<key>", else ".config/<key>", else the key in the header of the first
  // existing of build.zelk.yaml, build.zelk. The first source that exists
  // wins, even when it yields no value; none gives no values.
  static std::vector<std::string> loadZelkConfig(const std::string& key, const std::filesystem::path& workDir);

  // The values of `key` in a header text (one text or a list of texts), each
  // interpolated with `env`.
  static std::vector<std::string> parseConfigFromHeader(const std::string& header, const std::string& key,
                                                        const std::map<std::string, std::string>& env);
};

}  // namespace zelk::launcher
