/*
 * Resolves the root dependencies against the Maven repositories and returns the local files of the
 * selected artifacts. The same cache serves the resolution, through CacheSource, and the final
 * parallel fetch. Failures are gathered over the whole batch and thrown as one exception, so a
 * caller gets either the list of files or the complete set of errors.
 */
#include "resolver/Fetch.hpp"

#include "resolver/CacheSource.hpp"

namespace resolver {

std::vector<std::filesystem::path> fetchClassPath(FileCache& cache, const std::vector<Repository>& repositories,
                                                  const std::vector<maven::Dependency>& roots) {
  // Ivy layouts have no resolution of their own here: only Maven ones take part.
  std::vector<MavenRepository> maven;
  std::vector<std::string> repositoryRoots;
  for (const auto& repository : repositories) {
    if (const auto* m = std::get_if<MavenRepository>(&repository)) {
      maven.push_back(*m);
      repositoryRoots.push_back(m->root);
    }
  }
  CacheSource source(cache, maven);
  maven::Params params;
  params.parallelFetches = cache.settings().parallelDownloads;
  std::vector<maven::ArtifactRef> selected = maven::resolve(roots, repositoryRoots, source, params);

  std::vector<Artifact> artifacts;
  artifacts.reserve(selected.size());
  // Keeps `artifacts` in the order of `selected`; the loop below relies on one index fitting both
  // and `results`.
  for (const auto& ref : selected) artifacts.push_back(source.artifact(ref));
  std::vector<FileResult> results = cache.files(artifacts);

  std::vector<std::filesystem::path> files;
  std::string errors;
  for (size_t i = 0; i < results.size(); ++i) {
    if (const auto* file = std::get_if<std::filesystem::path>(&results[i])) {
      files.push_back(*file);
      continue;
    }
    const ArtifactError& error = std::get<ArtifactError>(results[i]);
    bool absent = error.kind == ArtifactError::Kind::NotFound || error.kind == ArtifactError::Kind::Forbidden;
    // An optional artifact may be missing or forbidden, which leaves the returned list shorter
    // than the selection; its other errors still count.
    if (selected[i].optional && absent) continue;
    errors += "\n" + artifacts[i].url + ": " + error.message;
  }
  if (!errors.empty()) throw FetchArtifactsError("Error fetching artifacts:" + errors);
  return files;
}

}  // namespace resolver
