#include "resolver/jvm/ArchiveCache.hpp"

#include "platform/FileLock.hpp"
#include "resolver/FetchError.hpp"
#include "resolver/jvm/Archive.hpp"
#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/ResolverCacheBase.hpp"
#include "zelk/lang/SystemProperties.hpp"

namespace resolver::jvm {

namespace fs = std::filesystem;

fs::path ArchiveCache::defaultLocation(const std::map<std::string, std::string>& env) {
  if (auto it = env.find("COURSIER_ARCHIVE_CACHE"); it != env.end()) return fs::absolute(it->second).lexically_normal();
  if (auto prop = zelk::lang::SystemProperties::get("coursier.archive.cache")) return fs::absolute(*prop).lexically_normal();
  return resolverCacheBase(env) / "arc";
}

fs::path ArchiveCache::folderFor(const std::string& url) const { return root_ / files_.relativePath(url); }

std::optional<fs::path> ArchiveCache::getIfExists(const std::string& url) const {
  fs::path folder = folderFor(url);
  if (fs::is_directory(folder)) return folder;
  return std::nullopt;
}

fs::path ArchiveCache::get(const std::string& url, const std::string& indexType) {
  fs::path folder = folderFor(url);
  if (fs::is_directory(folder)) return folder;
  fs::path archive = download(url);

  fs::create_directories(folder.parent_path());
  platform::LockFile lock(folder.string() + ".lock");
  lock.lock();
  if (fs::is_directory(folder)) return folder;  // unpacked by another process meanwhile
  try {
    unpackInto(archive, url, indexType, folder);
  } catch (const UnsafeArchiveException&) {
    throw;
  } catch (const ArchiveException&) {
    if (url.starts_with("file:")) throw;
    files_.discard(url);
    unpackInto(download(url), url, indexType, folder);
  }
  return folder;
}

fs::path ArchiveCache::download(const std::string& url) {
  std::optional<fs::path> file = files_.fetch(url);
  if (!file) throw resolver::FetchError("not found: " + url);
  return *file;
}

void ArchiveCache::unpackInto(const fs::path& archive, const std::string& url, const std::string& indexType,
                              const fs::path& folder) {
  ArchiveFormat format = archiveFormatOf(url, indexType);
  fs::path part = folder.parent_path() / ("." + folder.filename().string() + ".part");
  fs::remove_all(part);
  fs::create_directories(part);
  try {
    unpackArchive(archive, format, part);
    // The folder carries the archive's time, by which other resolvers tell
    // whether it is still the unpacked copy of that archive.
    fs::last_write_time(part, fs::last_write_time(archive));
    fs::rename(part, folder);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(part, ignored);
    throw;
  }
}

}  // namespace resolver::jvm
