#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/RegularFile.hpp"

namespace resolver {

// How a cached file compares with the SHA-1 recorded beside it.
enum class RecordCheck { NoRecord, Matches, Differs };

// Compares the cached `file` (last modified at `modified`) with the SHA-1
// recorded beside it when it was downloaded: when `withChecksumFile`, the
// repository's checksum file ("NAME.sha1"), else the server's header value
// (".NAME__sha1"). A record that names no digest, or cannot be read, differs.
//
// The file's digest is memoised in ".NAME__sha1.computed" (the raw 20 bytes,
// the layout other resolvers of this cache read too) once it matched the
// record. While the memo is newer than the file, the check reads the record
// and the memo (two small files, one open each) and compares them: a warm
// run hashes no jar. A file changed since the memo, or a record or memo that
// no longer agree, has the file hashed afresh. Damage that keeps the file's
// modification time goes unseen.
RecordCheck compareWithRecordedSha1(const std::filesystem::path& file, platform::ModifiedTime modified,
                                    bool withChecksumFile);

// Memoises `hex` as the SHA-1 of `file`, which matched its record. A cache
// that cannot be written keeps no memo.
void memoiseSha1(const std::filesystem::path& file, const std::string& hex);

// The digest that a checksum file holds; none when it cannot be read or
// names no digest.
std::optional<std::string> readChecksumFile(const std::filesystem::path& file);

// The checksum file "NAME.sha1" beside `file`.
std::filesystem::path checksumFileOf(const std::filesystem::path& file);

}  // namespace resolver
