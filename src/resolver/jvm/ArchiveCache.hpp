#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "resolver/FileCache.hpp"
#include "resolver/jvm/Archive.hpp"

namespace resolver::jvm {

// Unpacked archives, each in a folder laid out like the archive's file in the
// download cache (`<root>/https/host/.../jdk.tar.gz/`). A folder is put in
// place complete or not at all: archives are unpacked beside it into
// `.<name>.part` under the lock `<folder>.lock` and renamed into place, so a
// crash leaves no half unpacked folder behind and provisionings that run at
// once end with one complete copy.
class ArchiveCache {
 public:
  ArchiveCache(std::filesystem::path root, FileCache& files) : root_(std::move(root)), files_(files) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path folderFor(const std::string& url) const;

  // The unpacked folder of `url` when it is already there, unpacked from the
  // archive cached now (a folder's time differs from a replaced archive's);
  // no download.
  std::optional<std::filesystem::path> getIfExists(const std::string& url) const;

  // The unpacked folder of `url`, downloading and unpacking the archive when
  // needed; `indexType` is the archive kind the index gives, used when the URL
  // has no known suffix. A damaged download is fetched once more before the
  // failure is reported; a kind that is not unpacked, a "zip" that does not
  // start like one, unsafe content, an archive past the bounds and a folder
  // that cannot be written fail at once.
  std::filesystem::path get(const std::string& url, const std::string& indexType);

 private:
  bool current(const std::filesystem::path& folder, const std::string& url) const;
  std::filesystem::path download(const std::string& url, ArchiveFormat format);
  void discard(const std::string& url);
  void unpackInto(const std::filesystem::path& archive, ArchiveFormat format, const std::filesystem::path& folder);

  std::filesystem::path root_;
  FileCache& files_;
};

}  // namespace resolver::jvm
