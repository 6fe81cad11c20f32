#pragma once

#include <map>
#include <string>
#include <vector>

#include "resolver/FileCache.hpp"
#include "resolver/Repository.hpp"
#include "resolver/maven/Source.hpp"

namespace resolver {

// Resolution's view of the repositories: their files through the cache,
// with each repository's own credentials and checksum setting.
class CacheSource final : public maven::Source {
 public:
  CacheSource(FileCache& cache, const std::vector<Repository>& repositories);

  std::optional<std::string> fetchText(const std::string& repositoryRoot, const std::string& path,
                                       bool changing) override;
  std::optional<std::string> fetchChecked(const std::string& repositoryRoot, const std::string& path, bool changing,
                                          const TextCheck& check) override;
  // A "file:" repository lists its folder; others their HTML listing page.
  std::optional<std::vector<std::string>> listing(const std::string& repositoryRoot, const std::string& path) override;

  // The cache's view of a selected file: its module's POM was found, so the
  // absence of an optional file is remembered.
  Artifact artifact(const maven::ArtifactRef& ref) const;

 private:
  Artifact metadataArtifact(const std::string& repositoryRoot, const std::string& path, bool changing) const;
  // The local file through the cache; none when the repository lacks it,
  // other failures raise FetchError.
  std::optional<std::filesystem::path> fileOf(const Artifact& file);

  FileCache& cache_;
  struct Settings {
    std::optional<Authentication> authentication;
    bool withChecksums = true;
  };
  std::map<std::string, Settings> settings_;  // by repository folder
};

}  // namespace resolver
