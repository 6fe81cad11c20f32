#include "resolver/maven/graph/Resolve.hpp"

#include "platform/SystemProperties.hpp"
#include "resolver/maven/graph/Graph.hpp"

namespace resolver::maven {

std::vector<ArtifactRef> resolve(const std::vector<Dependency>& roots, const std::vector<std::string>& repositoryRoots,
                                 Source& source, const Params& params) {
  std::vector<RepositoryLayout> repositories;
  for (const std::string& root : repositoryRoots) repositories.push_back({root, std::nullopt});
  return resolve(roots, repositories, source, params);
}

std::vector<ArtifactRef> resolve(const std::vector<Dependency>& roots,
                                 const std::vector<RepositoryLayout>& repositories, Source& source,
                                 const Params& params) {
  Projects::Settings settings;
  settings.systemProperties = params.systemProperties.value_or(platform::SystemProperties::all());
  settings.jdkVersion = params.jdkVersion;
  if (!settings.jdkVersion) {
    auto it = settings.systemProperties.find("java.version");
    if (it != settings.systemProperties.end()) settings.jdkVersion = it->second;
  }
  Projects projects(repositories, source, std::move(settings));
  Graph graph(projects, params.parallelFetches);
  graph.resolve(roots);
  return graph.artifacts();
}

}  // namespace resolver::maven
