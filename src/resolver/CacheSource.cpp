#include "resolver/CacheSource.hpp"

#include <fstream>
#include <sstream>

#include "resolver/FetchError.hpp"
#include "resolver/ivy/RepositoryLayout.hpp"

namespace resolver {

CacheSource::CacheSource(FileCache& cache, const std::vector<Repository>& repositories) : cache_(cache) {
  for (const auto& repository : repositories) {
    if (const auto* maven = std::get_if<MavenRepository>(&repository))
      settings_.emplace(maven->root, Settings{maven->authentication, true});
    else if (const auto* ivy = std::get_if<IvyRepository>(&repository))
      settings_.emplace(ivy::rootOf(repository), Settings{ivy->authentication, ivy->withChecksums});
  }
}

Artifact CacheSource::artifact(const maven::ArtifactRef& ref) const {
  auto it = settings_.find(ref.repositoryRoot);
  if (it == settings_.end()) return Artifact{ref.url(), ref.changing, std::nullopt, true, true};
  return Artifact{ref.url(), ref.changing, it->second.authentication, it->second.withChecksums, true};
}

std::optional<std::string> CacheSource::fetchText(const std::string& repositoryRoot, const std::string& path,
                                                  bool changing) {
  // A missing POM or metadata file is not remembered: the module may be
  // published later. Only the files of a module whose POM was found are.
  Artifact metadata = artifact(maven::ArtifactRef{repositoryRoot, path, changing});
  metadata.rememberAbsence = false;
  FileResult result = cache_.file(metadata);
  if (const auto* error = std::get_if<ArtifactError>(&result)) {
    if (error->notFound()) return std::nullopt;
    throw FetchError(error->message);
  }
  std::ifstream in(std::get<std::filesystem::path>(result), std::ios::binary);
  if (!in) throw FetchError("cannot read " + std::get<std::filesystem::path>(result).string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace resolver
