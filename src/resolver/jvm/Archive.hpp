#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace resolver::jvm {

// The archive kinds a JVM comes in: tar (plain, gzip, bzip2, xz or zstd) or zip.
enum class ArchiveFormat { Tar, Zip };

// The kind of an archive, from the suffix of its URL, else from the type the
// JVM index gives ("tgz", "zip", ...). Fails with an ArchiveException for
// kinds a JVM is not unpacked from.
ArchiveFormat archiveFormatOf(const std::string& url, const std::string& indexType);

// How much an archive may unpack to: far more than any JVM (a few hundred MB
// in some hundreds to a few thousand entries), while a crafted archive that
// reaches a bound has cost a second or two of writing.
struct UnpackBounds {
  int64_t bytes = int64_t{2} << 30;
  int64_t entries = 30000;
};

// Unpacks `archive` into the folder `destination`, which must exist. Entries
// with an absolute path or a ".." segment, links that point outside the
// destination, content that the system refuses to put there safely and an
// archive past the bounds are refused with an UnsafeArchiveException; a
// folder that cannot be written (a full disk) fails with an
// UnpackWriteException that gives the system's reason; an archive that is
// damaged or cut short with an ArchiveException. The destination may then
// hold part of the content.
void unpackArchive(const std::filesystem::path& archive, ArchiveFormat format, const std::filesystem::path& destination,
                   const UnpackBounds& bounds = {});

// The content of the member `name` of a zip file (a jar), absent when it has
// none. A file that is not a readable zip, or a member that inflates to more
// than `limit` bytes, fails with an ArchiveException.
std::optional<std::string> readZipEntry(const std::filesystem::path& zip, const std::string& name, size_t limit);

}  // namespace resolver::jvm
