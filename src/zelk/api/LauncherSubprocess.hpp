#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json/Fields.hpp"

namespace zelk::api {

struct LauncherSubprocess {
  // A subprocess that the daemon asks the launcher to run in the user's terminal.
  struct Config {
    std::vector<std::string> cmd;
    std::map<std::string, std::string> env;
    std::string cwd;             // absolute
    int64_t timeoutMillis = -1;  // -1: no limit
    bool mergeErrIntoOut = false;
    bool propagateEnv = true;  // the launcher's own environment under `env`

    bool operator==(const Config&) const = default;
  };
};

ZELK_JSON_FIELDS(LauncherSubprocess::Config, ZELK_REQUIRED(cmd), ZELK_REQUIRED(env), ZELK_REQUIRED(cwd),
                 ZELK_DEFAULTED(timeoutMillis), ZELK_DEFAULTED(mergeErrIntoOut), ZELK_DEFAULTED(propagateEnv))

}  // namespace zelk::api
