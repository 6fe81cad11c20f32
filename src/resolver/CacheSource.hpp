#pragma once

#include <map>
#include <string>
#include <vector>

#include "resolver/FileCache.hpp"
#include "resolver/Repository.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver {

// Maven resolution's view of the repositories: their files through the cache,
// with each repository's own credentials.
class CacheSource final : public maven::Source {
 public:
  CacheSource(FileCache& cache, const std::vector<MavenRepository>& repositories);

  std::optional<std::string> fetchText(const std::string& repositoryRoot, const std::string& path,
                                       bool changing) override;
  std::optional<std::string> fetchChecked(const std::string& repositoryRoot, const std::string& path, bool changing,
                                          const TextCheck& check) override;

  // The cache's view of a selected file: its module's POM was found, so the
  // absence of an optional file is remembered.
  Artifact artifact(const maven::ArtifactRef& ref) const;

 private:
  Artifact metadataArtifact(const std::string& repositoryRoot, const std::string& path, bool changing) const;
  // The local file, none when absent; other failures raise FetchError.
  std::optional<std::filesystem::path> fileOf(const Artifact& artifact);

  FileCache& cache_;
  std::map<std::string, std::optional<Authentication>> authentication_;
};

}  // namespace resolver
