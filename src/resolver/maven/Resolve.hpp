#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/lang/Throwable.hpp"
#include "resolver/maven/Source.hpp"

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

struct Params {
  // The system properties that profile activations read (os.*,
  // java.version); absent: the process-wide ones. ${...} in POMs never reads
  // them, nor the environment: a POM must not lift the launcher's secrets
  // (a proxy password, a token) into a request.
  std::optional<std::map<std::string, std::string>> systemProperties;
  // The JDK version that <jdk> activations are matched against; absent: the
  // "java.version" system property. Without one, such profiles are inactive.
  std::optional<std::string> jdkVersion;
  // How many POMs may be fetched at the same time.
  int parallelFetches = 6;
};

// Resolution failed: a module is missing from every repository (the message
// names it and each URL tried), a version conflict, a cycle of parents, BOM
// imports or properties, a malformed POM or metadata file, a name that would
// lead out of the repository. Cycles among dependencies are no error: each
// module is taken once.
ZELK_FAILURE_TYPE(ResolutionError, zelk::lang::Exception, "resolver.maven.ResolutionError");

// Resolves `roots` against the Maven repositories whose root URLs (no trailing
// "/") are `repositoryRoots`, tried in that order for every module, and returns
// the files of the resolved graph in class-path order: breadth first from the
// roots, no file twice; files marked optional may be missing from the
// repository. Several POMs may be fetched at once, so `source` must allow
// calls from several threads. A repository failure other than absence counts
// as that repository lacking the file; the message of the ResolutionError
// lists it.
std::vector<ArtifactRef> resolve(const std::vector<Dependency>& roots, const std::vector<std::string>& repositoryRoots,
                                 Source& source, const Params& params = {});
// The same over Maven and Ivy repositories: a module is looked for in each in
// turn, and Maven and Ivy modules meet in one graph.
std::vector<ArtifactRef> resolve(const std::vector<Dependency>& roots, const std::vector<RepositoryLayout>& repositories,
                                 Source& source, const Params& params = {});

}  // namespace resolver::maven
