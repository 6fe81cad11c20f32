#include "resolver/fetch/CacheSource.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "resolver/CachePath.hpp"
#include "resolver/DirectoryListing.hpp"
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
  if (it == settings_.end()) return Artifact{ref.url(), ref.changing, std::nullopt, true, true, ref.repositoryRoot};
  const Settings& settings = it->second;
  return Artifact{ref.url(), ref.changing, settings.authentication, settings.withChecksums, true, ref.repositoryRoot};
}

namespace {

std::optional<std::vector<std::string>> folderEntries(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    names.push_back(entry.is_directory(ec) ? name + "/" : name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<std::vector<std::string>> CacheSource::listing(const std::string& repositoryRoot,
                                                             const std::string& path) {
  std::string url = repositoryRoot + "/" + path;
  if (auto folder = fileUrlPath(url)) return folderEntries(*folder);
  // A listing page changes as versions are published, and has no checksum.
  Artifact page = artifact(maven::ArtifactRef{repositoryRoot, path, true});
  page.withChecksum = false;
  page.rememberAbsence = false;
  auto text = read(page);
  if (!text) return std::nullopt;
  return listingEntries(*text, url);
}

std::optional<std::string> CacheSource::fetchText(const std::string& repositoryRoot, const std::string& path,
                                                  bool changing) {
  // A missing POM or metadata file is not remembered: the module may be
  // published later. Only the files of a module whose POM was found are.
  Artifact metadata = artifact(maven::ArtifactRef{repositoryRoot, path, changing});
  metadata.rememberAbsence = false;
  return read(metadata);
}

std::optional<std::string> CacheSource::read(const Artifact& file) {
  FileResult result = cache_.file(file);
  if (const auto* error = std::get_if<ArtifactError>(&result)) {
    if (error->notFound() && !error->cacheOnly) return std::nullopt;
    throw FetchError(error->message);
  }
  std::ifstream in(std::get<std::filesystem::path>(result), std::ios::binary);
  if (!in) throw FetchError("cannot read " + std::get<std::filesystem::path>(result).string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace resolver
