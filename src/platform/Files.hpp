#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Descriptor.hpp"

// File operations the standard library does not offer.
namespace platform {

// Creates `file`, which must not exist yet (a link there counts as existing),
// readable and writable by the owner only, and writes `content` into it.
// Throws zelk::lang::IOException with the system's reason; a file that could
// not be written whole is removed first.
void writeNewPrivateFile(const std::filesystem::path& file, std::string_view content);

// Creates `file` or truncates it, and writes `content` into it. Throws
// zelk::lang::IOException with the system's reason; a file that could not be
// written whole is removed first (its earlier content is gone already).
void writeFile(const std::filesystem::path& file, std::string_view content);

// A file opened for appending, created when absent. Each append is one write
// at the end of the file, so records that processes append at once do not mix.
// Throws zelk::lang::IOException.
class AppendFile {
 public:
  static AppendFile open(const std::filesystem::path& file);
  void append(std::string_view bytes);
  std::uint64_t size() const;  // as the file is now, others' appends included
  // The size as `size` gives it while the path this was opened by still names
  // the open file; none once the file was moved or deleted, or the path names
  // another one.
  std::optional<std::uint64_t> sizeWhileNamed() const;
  // Waits for an exclusive lock of the open file (flock), which ends when the
  // file is closed; false when the system refuses it.
  bool lock();

 private:
  AppendFile(Descriptor fd, std::filesystem::path file) : fd_(std::move(fd)), file_(std::move(file)) {}
  Descriptor fd_;
  std::filesystem::path file_;
};

// Removes `path` and, when it is a folder, everything in it; links are removed,
// not followed. Throws the file-system failure (zelk::lang::throwFileError) of
// the first entry that cannot be listed or removed, naming that entry.
void removeRecursively(const std::filesystem::path& path);

// Opens `file` for reading, close-on-exec; an invalid descriptor, with errno
// telling why, when it cannot.
Descriptor openForReading(const std::filesystem::path& file);
// Every byte from `fd` to its end, read with plain calls (no buffered stream,
// no size query first). Throws zelk::lang::IOException with the system's text.
std::string readToEnd(int fd);

// Whether something exists at `file`, links followed; a lookup that fails
// counts as absent. Texts are taken as they stand: on hot lookups making a
// path of them costs more than the lookup.
bool existsFollowingLinks(const std::string& file);
inline bool existsFollowingLinks(const std::filesystem::path& file) { return existsFollowingLinks(file.native()); }

// The absolute path of the running executable.
std::filesystem::path executablePath();

}  // namespace platform
