#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// Looking at a cache's files with as few system calls as it takes: a warm
// run does this for every file of a class path and its side files. Files are
// named by plain strings, which need no splitting into path elements.
namespace platform {

// When a file was last modified, since the epoch.
using ModifiedTime = std::chrono::nanoseconds;

// The modification time of `file` when it is a regular file (links
// followed); none when it is not one or cannot be looked at.
std::optional<ModifiedTime> regularFileModified(const std::string& file);

struct RegularFile {
  std::string content;
  ModifiedTime modified;
};

// The whole content of the regular file `file` with its modification time;
// none when it cannot be opened or read, is not a regular file, or holds
// more than `limit` bytes.
std::optional<RegularFile> readRegularFile(const std::string& file, size_t limit);

// What readRegularFile found, telling a file that is not there (nothing, or
// no regular file) from one that is there and cannot be read or holds more
// than the limit: one open, where a look at the file first costs a call more.
struct RegularFileRead {
  std::optional<RegularFile> file;
  bool absent = false;
};
RegularFileRead readRegularFileIfPresent(const std::string& file, size_t limit);

// The first `size` bytes of `file` (all of it when it is shorter); none when
// it cannot be opened or read. Opened without waiting, so that a pipe put in
// place of a file just looked at is not waited on.
std::optional<std::string> readFileHead(const std::string& file, size_t size);

}  // namespace platform
