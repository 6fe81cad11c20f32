#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "resolver/maven/Dependency.hpp"
#include "resolver/maven/ResolutionError.hpp"

namespace resolver::maven {

// A POM as written: every text trimmed, ${...} not yet replaced.
struct PomDependency {
  std::string groupId, artifactId, version, type, classifier, scope, optional;
  std::vector<Exclusion> exclusions;
};

struct PomActivation {
  std::string activeByDefault;
  struct Property {
    std::string name, value;
  };
  std::optional<Property> property;
  struct Os {
    std::string name, family, arch, version;
  };
  std::optional<Os> os;
  std::optional<std::string> jdk;
  bool file = false;  // a <file> condition
};

struct PomProfile {
  std::string id;
  std::optional<PomActivation> activation;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<PomDependency> dependencies;
  std::vector<PomDependency> dependencyManagement;
};

struct PomParent {
  std::string groupId, artifactId, version;
};

struct PomRelocation {
  std::string groupId, artifactId, version;
};

struct Pom {
  std::string groupId, artifactId, version, packaging;
  std::optional<PomParent> parent;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<PomDependency> dependencies;
  std::vector<PomDependency> dependencyManagement;
  std::vector<PomProfile> profiles;
  std::optional<PomRelocation> relocation;
};

// Parses POM text; `url` only names the file in errors (ResolutionError).
Pom parsePom(const std::string& text, const std::string& url);

// The versions a repository lists for a module (maven-metadata.xml), or the
// files of a snapshot.
struct Metadata {
  std::string latest, release, lastUpdated;
  std::vector<std::string> versions;
  struct SnapshotVersion {
    std::string classifier, extension, value;
  };
  std::string snapshotTimestamp, snapshotBuildNumber;
  std::vector<SnapshotVersion> snapshotVersions;
};

Metadata parseMetadata(const std::string& text, const std::string& url);

}  // namespace resolver::maven
