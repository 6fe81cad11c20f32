#include "resolver/jvm/ArchiveCache.hpp"

#include "platform/LockFile.hpp"
#include "resolver/CachePath.hpp"
#include "resolver/FetchError.hpp"
#include "resolver/jvm/Archive.hpp"
#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {

namespace fs = std::filesystem;

namespace {

// JVM archives come as plain files: no checksum files beside them.
Artifact archiveArtifact(const std::string& url) { return Artifact{url, false, std::nullopt, false}; }

}  // namespace

fs::path ArchiveCache::folderFor(const std::string& url) const {
  fs::path folder;
  try {
    // A local archive is unpacked into the cache too, never beside itself; its
    // path is normalised first, so that ".." in the URL cannot climb out of it.
    std::optional<fs::path> local = fileUrlPath(url);
    folder = local ? root_ / "file" / local->lexically_normal().relative_path() : localFile(root_, url);
  } catch (const zelk::lang::IllegalArgumentException& e) {
    throw JvmException("The archive " + url + " has no place in the archive cache: " + e.message().value_or(""));
  }
  // What is found there is run as a JVM: it must be the cache's own.
  fs::path inside = folder.lexically_normal().lexically_relative(root_.lexically_normal());
  if (inside.empty() || *inside.begin() == "..")
    throw JvmException("The archive " + url + " would be unpacked outside the archive cache " + root_.string());
  return folder;
}

// Whether `folder` is the unpacked copy of the archive that is cached now:
// it carries the archive's time. A folder whose archive is gone stands.
bool ArchiveCache::current(const fs::path& folder, const std::string& url) const {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  std::optional<fs::path> local = fileUrlPath(url);
  fs::path archive = local ? *local : files_.localPath(archiveArtifact(url));
  fs::file_time_type archiveTime = fs::last_write_time(archive, ec);
  if (ec) return true;
  return fs::last_write_time(folder, ec) == archiveTime || ec;
}

std::optional<fs::path> ArchiveCache::getIfExists(const std::string& url) const {
  fs::path folder = folderFor(url);
  if (current(folder, url)) return folder;
  return std::nullopt;
}

fs::path ArchiveCache::get(const std::string& url, const std::string& indexType) {
  fs::path folder = folderFor(url);
  if (current(folder, url)) return folder;
  ArchiveFormat format = archiveFormatOf(url, indexType);
  fs::path archive = download(url, format);

  fs::create_directories(folder.parent_path());
  platform::LockFile lock(folder.string() + ".lock");
  lock.lock();
  if (current(folder, url)) return folder;  // unpacked by another provisioning meanwhile
  try {
    unpackInto(archive, format, folder);
  } catch (const UnsafeArchiveException&) {
    throw;
  } catch (const UnpackWriteException&) {
    throw;
  } catch (const ArchiveException&) {
    if (fileUrlPath(url)) throw;
    discard(url);
    unpackInto(download(url, format), format, folder);
  }
  return folder;
}

fs::path ArchiveCache::download(const std::string& url, ArchiveFormat format) {
  Artifact archive = archiveArtifact(url);
  // A zip is kept only when it starts like one: a page served in its place
  // fails at once, not as a damaged archive downloaded once more.
  archive.zipArchive = format == ArchiveFormat::Zip;
  FileResult result = files_.file(archive);
  if (const auto* error = std::get_if<ArtifactError>(&result)) throw FetchError(error->message);
  return std::get<fs::path>(result);
}

// Drops the downloaded archive and its side files, so that the next download
// starts afresh.
void ArchiveCache::discard(const std::string& url) { removeCachedFile(files_.localPath(archiveArtifact(url))); }

void ArchiveCache::unpackInto(const fs::path& archive, ArchiveFormat format, const fs::path& folder) {
  fs::path part = hiddenSibling(folder, ".part");
  fs::remove_all(part);
  fs::create_directories(part);
  try {
    unpackArchive(archive, format, part);
    // The folder carries the archive's time, by which other resolvers tell
    // whether it is still the unpacked copy of that archive.
    fs::last_write_time(part, fs::last_write_time(archive));
    // The copy of an archive since replaced goes first; a JVM that still runs
    // from it keeps its open files.
    fs::remove_all(folder);
    fs::rename(part, folder);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(part, ignored);
    throw;
  }
}

}  // namespace resolver::jvm
