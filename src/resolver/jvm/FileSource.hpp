#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace resolver::jvm {

// Where the JVM layer gets its files from: the resolver's file cache.
class FileSource {
 public:
  virtual ~FileSource() = default;

  // The local file holding the content at `url`, downloaded and checked when
  // needed; absent when the server does not have it. Any other failure raises
  // resolver::FetchError.
  virtual std::optional<std::filesystem::path> fetch(const std::string& url) = 0;

  // Forgets the downloaded copy of `url`, found damaged, so that the next
  // fetch downloads it again. Files of file: URLs are never removed.
  virtual void discard(const std::string& url) = 0;

  // Where the file cache keeps `url`, relative to its root
  // ("https/host/path/file.tar.gz"); the unpacked copy goes to the same place
  // under the archive cache.
  virtual std::filesystem::path relativePath(const std::string& url) const = 0;
};

}  // namespace resolver::jvm
