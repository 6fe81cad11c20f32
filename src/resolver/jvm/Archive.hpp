#pragma once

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

// Unpacks `archive` into the folder `destination`, which must exist. Entries
// with an absolute path or a ".." segment, and links that point outside the
// destination, are refused with an ArchiveException, as is an archive that is
// damaged or cut short; the destination may then hold part of the content.
void unpackArchive(const std::filesystem::path& archive, ArchiveFormat format,
                   const std::filesystem::path& destination);

// The content of the member `name` of a zip file (a jar), absent when it has
// none. A file that is not a readable zip, or a member that inflates to more
// than `limit` bytes, fails with an ArchiveException.
std::optional<std::string> readZipEntry(const std::filesystem::path& zip, const std::string& name, size_t limit);

}  // namespace resolver::jvm
