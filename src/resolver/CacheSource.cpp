#include "resolver/CacheSource.hpp"

#include <cstdint>

#include "platform/RegularFile.hpp"
#include "resolver/FetchError.hpp"

namespace resolver {

CacheSource::CacheSource(FileCache& cache, const std::vector<MavenRepository>& repositories) : cache_(cache) {
  for (const auto& repository : repositories) authentication_.emplace(repository.root, repository.authentication);
}

Artifact CacheSource::artifact(const maven::ArtifactRef& ref) const {
  auto it = authentication_.find(ref.repositoryRoot);
  // Only the absence of a file the module may lack is remembered: a missing
  // file it needs fails the run, and the next run asks again.
  return Artifact{ref.url(), ref.changing, it == authentication_.end() ? std::nullopt : it->second, true,
                  ref.optional};
}

std::optional<std::string> CacheSource::fetchText(const std::string& repositoryRoot, const std::string& path,
                                                  bool changing) {
  // A missing POM or metadata file is not remembered: the module may be
  // published later. Only the files of a module whose POM was found are.
  Artifact metadata = artifact(maven::ArtifactRef{repositoryRoot, path, changing, false, ""});
  metadata.rememberAbsence = false;
  FileResult result = cache_.file(metadata);
  if (const auto* error = std::get_if<ArtifactError>(&result)) {
    // A remembered absence counts as one, but its message says how to ask again.
    if (error->notFound() && !error->remembered) return std::nullopt;
    throw FetchError(error->message);
  }
  const std::filesystem::path& file = std::get<std::filesystem::path>(result);
  std::optional<platform::RegularFile> text = platform::readRegularFile(file.native(), SIZE_MAX);
  if (!text) throw FetchError("cannot read " + file.string());
  return std::move(text->content);
}

}  // namespace resolver
