#pragma once

#include <filesystem>
#include <vector>

#include "resolver/FetchError.hpp"
#include "resolver/FileCache.hpp"
#include "resolver/Repository.hpp"
#include "resolver/maven/Dependency.hpp"
#include "resolver/maven/ResolutionError.hpp"

namespace resolver {

// Some files of a resolution could not be downloaded: "Error fetching
// artifacts:" and one "<url>: <error>" line per file.
ZELK_FAILURE_TYPE(FetchArtifactsError, FetchError, "resolver.FetchArtifactsError");

// Resolves `roots` against the Maven and Ivy `repositories` (in
// their order; what is cached in any of them counts before a download from
// an earlier one) and downloads every file of the result in parallel. Returns
// the local files in class-path order; optional files that the repository
// does not have are left out, a missing file that is not optional names its
// module. Resolution failures propagate as
// maven::ResolutionError, download failures as FetchArtifactsError.
std::vector<std::filesystem::path> fetchClassPath(FileCache& cache, const std::vector<Repository>& repositories,
                                                  const std::vector<maven::Dependency>& roots);

}  // namespace resolver
