/*
 * Turns dependencies into local files in two stages: resolution selects the artifact references,
 * then the cache is asked for all of them in one call. Resolution may run twice, first over the
 * cache policies that keep to local files and then over the full set. Failures of single files are
 * gathered and raised together at the end, so one run reports them all.
 */
#include "resolver/fetch/Fetch.hpp"

#include <algorithm>
#include <iterator>

#include "resolver/fetch/CacheSource.hpp"
#include "resolver/ivy/RepositoryLayout.hpp"
#include "resolver/maven/graph/Resolve.hpp"

namespace resolver {

namespace {

bool keepsToTheCache(CachePolicy policy) {
  return policy == CachePolicy::LocalOnly || policy == CachePolicy::LocalOnlyIfValid ||
         policy == CachePolicy::LocalUpdateChanging || policy == CachePolicy::LocalUpdate;
}

// Resolution under the policies that use what is cached, over every
// repository, before the policies that download what is missing: a module
// cached from a later repository is not looked for again in an earlier one,
// so a warm cache resolves without the network.
std::vector<maven::ArtifactRef> resolveCachedFirst(FileCache& cache, const std::vector<Repository>& repositories,
                                                   const std::vector<maven::RepositoryLayout>& layouts,
                                                   const std::vector<maven::Dependency>& roots,
                                                   const maven::Params& params) {
  const auto& policies = cache.settings().policies;
  std::vector<PolicyEntry> cachedOnly;
  std::copy_if(policies.begin(), policies.end(), std::back_inserter(cachedOnly),
               [](const PolicyEntry& e) { return keepsToTheCache(e.policy); });
  // The extra pass is worth it only when the policies are mixed. With one local policy out of two
  // it runs; with none there is nothing to try, and with two out of two it would repeat the full
  // resolution below.
  if (!cachedOnly.empty() && cachedOnly.size() < policies.size()) {
    FileCache local = cache.withPolicies(cachedOnly);
    CacheSource source(local, repositories);
    try {
      // A failure here only means that the local files were not enough, so it is dropped and
      // resolution starts again from the roots with every policy.
      return maven::resolve(roots, layouts, source, params);
    } catch (const maven::ResolutionError&) {
    } catch (const FetchError&) {
    }
  }
  CacheSource source(cache, repositories);
  return maven::resolve(roots, layouts, source, params);
}

}  // namespace

std::vector<std::filesystem::path> fetchClassPath(FileCache& cache, const std::vector<Repository>& repositories,
                                                  const std::vector<maven::Dependency>& roots) {
  std::vector<maven::RepositoryLayout> layouts;
  for (const auto& repository : repositories) layouts.push_back(ivy::layoutOf(repository));
  maven::Params params;
  params.parallelFetches = cache.settings().parallelDownloads;
  std::vector<maven::ArtifactRef> selected = resolveCachedFirst(cache, repositories, layouts, roots, params);
  // Built over the full cache, so files that the local pass selected but that are not yet stored
  // can still be fetched under the remaining policies.
  CacheSource source(cache, repositories);

  std::vector<Artifact> artifacts;
  artifacts.reserve(selected.size());
  for (const auto& ref : selected) artifacts.push_back(source.artifact(ref));
  std::vector<FileResult> results = cache.files(artifacts);

  std::vector<std::filesystem::path> files;
  std::string errors;
  // `selected`, `artifacts` and `results` are matched by index, so nothing may be filtered or
  // reordered before this loop.
  for (size_t i = 0; i < results.size(); ++i) {
    if (const auto* file = std::get_if<std::filesystem::path>(&results[i])) {
      files.push_back(*file);
      continue;
    }
    const ArtifactError& error = std::get<ArtifactError>(results[i]);
    // Forbidden counts as absent too, so an optional file that the server denies is left out
    // instead of failing the run.
    bool absent = error.kind == ArtifactError::Kind::NotFound || error.kind == ArtifactError::Kind::Forbidden;
    if (selected[i].optional && absent) continue;
    errors += "\n" + artifacts[i].url + ": " + error.message;
    if (absent) errors += " (the module " + selected[i].module + " cannot be used without it)";
  }
  if (!errors.empty()) throw FetchArtifactsError("Error fetching artifacts:" + errors);
  return files;
}

}  // namespace resolver
