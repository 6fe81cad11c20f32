#pragma once

#include <string>
#include <vector>

#include "resolver/Repository.hpp"
#include "zelk/api/daemon/Result.hpp"

namespace zelk::util {

struct Jvm {
  // The resolver repositories of repository texts, in input order; when any
  // text does not parse, a failure "Invalid repository string:" followed by
  // one indented line per error.
  static api::daemon::Result::Of<std::vector<resolver::Repository>> reposFromStrings(
      const std::vector<std::string>& repositories);
};

}  // namespace zelk::util
