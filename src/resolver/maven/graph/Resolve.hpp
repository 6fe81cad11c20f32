#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "resolver/maven/Dependency.hpp"
#include "resolver/maven/ResolutionError.hpp"
#include "resolver/maven/Source.hpp"

// The interface of resolution: what the fetch layer and the tests call.
namespace resolver::maven {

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
std::vector<ArtifactRef> resolve(const std::vector<Dependency>& roots,
                                 const std::vector<RepositoryLayout>& repositories, Source& source,
                                 const Params& params = {});

}  // namespace resolver::maven
