#include "resolver/fetch/CacheSource.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/RegularFile.hpp"
#include "resolver/CachePath.hpp"
#include "resolver/DirectoryListing.hpp"
#include "resolver/FetchError.hpp"
#include "resolver/ivy/RepositoryLayout.hpp"
#include "resolver/maven/ResolutionError.hpp"

namespace resolver {

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& file) {
  std::optional<platform::RegularFile> text = platform::readRegularFile(file.native(), SIZE_MAX);
  if (!text) throw FetchError("cannot read " + file.string());
  return std::move(text->content);
}

// Why `check` refuses `text`, or none when it accepts it.
std::optional<std::string> refusal(const maven::Source::TextCheck& check, const std::string& text) {
  try {
    check(text);
    return std::nullopt;
  } catch (const maven::ResolutionError& e) {
    return e.message().value_or(e.toString());
  }
}

// Whether the file at `path` is a zip by its extension: a jar and the kinds
// packed like one.
bool zipBased(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (const char* zip : {"jar", "zip", "war", "ear", "aar"})
    if (extension == zip) return true;
  return false;
}

std::optional<std::vector<std::string>> folderEntries(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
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

CacheSource::CacheSource(FileCache& cache, const std::vector<Repository>& repositories) : cache_(cache) {
  for (const auto& repository : repositories) {
    if (const auto* maven = std::get_if<MavenRepository>(&repository))
      settings_.emplace(maven->root, Settings{maven->authentication, true});
    else if (const auto* ivy = std::get_if<IvyRepository>(&repository))
      settings_.emplace(ivy::rootOf(repository), Settings{ivy->authentication, ivy->withChecksums});
  }
}

Artifact CacheSource::artifact(const maven::ArtifactRef& ref) const {
  // Only the absence of a file the module may lack is remembered: a missing
  // file it needs fails the run, and the next run asks again.
  auto it = settings_.find(ref.repositoryRoot);
  Artifact file = it == settings_.end()
                      ? Artifact{ref.url(), ref.changing, std::nullopt, true, ref.optional, ref.repositoryRoot}
                      : Artifact{ref.url(),    ref.changing,      it->second.authentication, it->second.withChecksums,
                                 ref.optional, ref.repositoryRoot};
  file.zipArchive = zipBased(ref.path);
  return file;
}

Artifact CacheSource::metadataArtifact(const std::string& repositoryRoot, const std::string& path,
                                       bool changing) const {
  // A missing POM or metadata file is not remembered: the module may be
  // published later. Only the files of a module whose POM was found are.
  return artifact(maven::ArtifactRef{repositoryRoot, path, changing, false, ""});
}

std::optional<std::vector<std::string>> CacheSource::listing(const std::string& repositoryRoot,
                                                             const std::string& path) {
  std::string url = repositoryRoot + "/" + path;
  if (auto folder = fileUrlPath(url)) return folderEntries(*folder);
  // A listing page changes as versions are published, and has no checksum.
  Artifact page = artifact(maven::ArtifactRef{repositoryRoot, path, true, false, ""});
  page.withChecksum = false;
  std::optional<fs::path> file = fileOf(page);
  if (!file) return std::nullopt;
  return listingEntries(readText(*file), url);
}

std::optional<fs::path> CacheSource::fileOf(const Artifact& file) {
  FileResult result = cache_.file(file);
  if (const auto* error = std::get_if<ArtifactError>(&result)) {
    // An absence that only the cache, or an earlier answer, speaks for counts
    // as one, but its message says how to ask again.
    if (error->notFound() && !error->cacheOnly && !error->remembered) return std::nullopt;
    throw FetchError(error->message);
  }
  return std::get<fs::path>(result);
}

std::optional<std::string> CacheSource::fetchText(const std::string& repositoryRoot, const std::string& path,
                                                  bool changing) {
  std::optional<fs::path> file = fileOf(metadataArtifact(repositoryRoot, path, changing));
  if (!file) return std::nullopt;
  return readText(*file);
}

std::optional<std::string> CacheSource::fetchChecked(const std::string& repositoryRoot, const std::string& path,
                                                     bool changing, const TextCheck& check) {
  Artifact metadata = metadataArtifact(repositoryRoot, path, changing);
  metadata.refuse = [&check](const fs::path& downloaded) { return refusal(check, readText(downloaded)); };
  std::optional<fs::path> file = fileOf(metadata);
  if (!file) return std::nullopt;
  std::string text = readText(*file);
  std::optional<std::string> refused = refusal(check, text);
  if (!refused) return text;
  // A local repository's file is the user's own: left as it is, and the next
  // repository is tried, as for a download that is refused.
  if (fileUrlPath(metadata.url)) throw FetchError(*refused + " (in a local repository, left as it is)");

  // A cached copy that does not parse (damaged, or kept before downloads
  // were checked) counts as absent: it is dropped and fetched once more.
  std::string cached = *refused + " (cached as " + file->string() + ", which is removed)";
  removeCachedFile(*file);
  FileResult again = cache_.file(metadata);
  if (const auto* error = std::get_if<ArtifactError>(&again))
    throw FetchError(cached + "; fetching it again: " + error->message);
  text = readText(std::get<fs::path>(again));
  if (std::optional<std::string> still = refusal(check, text))
    throw FetchError(cached + "; fetching it again: " + *still);
  return text;
}

}  // namespace resolver
