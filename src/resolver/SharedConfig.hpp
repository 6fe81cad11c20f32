#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/System.hpp"
#include "resolver/Credentials.hpp"

namespace resolver {

// The configuration file that other JVM build tools share with the resolver:
// SCALA_CLI_CONFIG (or the scala-cli.config property), else
// ~/.local/share/scalacli/secrets/config.json ($XDG_DATA_HOME when set;
// ~/Library/Application Support/ScalaCli/secrets/config.json on macOS).
std::filesystem::path sharedConfigFile(const platform::Environment& env);

// What the resolver takes from that file, a JSON object of objects:
//   "repositories": {"default": [repository texts],
//                    "credentials": [{"host", "user", "password", "realm",
//                                     "matchHost", "httpsOnly", "passOnRedirect"}],
//                    "mirrors": ["[maven:|tree:]dest=source1;source2"]},
//   "httpProxy": {"address", "user", "password"}
struct SharedConfig {
  struct Proxy {
    std::string address;
    std::optional<std::string> user, password;
  };

  std::optional<std::vector<std::string>> defaultRepositories;
  std::vector<DirectCredentials> credentials;
  std::vector<std::string> mirrors;  // definitions as written
  std::optional<Proxy> httpProxy;
};

// Reads `file`. A missing file, or one that is not JSON, holds nothing; a
// credentials entry of the wrong shape is left out with a warning that names
// its place, never its values.
SharedConfig readSharedConfig(const std::filesystem::path& file, std::ostream& warnings);
// The same with the warnings dropped, for callers that use other entries:
// each entry is checked where it is used.
SharedConfig readSharedConfig(const std::filesystem::path& file);

}  // namespace resolver
