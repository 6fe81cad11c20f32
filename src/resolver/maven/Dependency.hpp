#pragma once

#include <string>
#include <vector>

namespace resolver::maven {

// Leaves out every module matching `groupId`:`artifactId`; either may be "*".
struct Exclusion {
  std::string groupId;
  std::string artifactId;
  bool operator==(const Exclusion&) const = default;
};

// A module to resolve, with its transitive dependencies.
struct Dependency {
  std::string groupId;
  std::string artifactId;
  // A version ("1.2.3"), a range ("[1.0,2.0)", "1.2+") or "latest.release",
  // "latest.integration", "latest.stable".
  std::string version;
  std::string type;        // empty: what the module's packaging publishes
  std::string classifier;  // empty: the main artifact
  std::vector<Exclusion> exclusions;
};

}  // namespace resolver::maven
