#include "resolver/CachedChecksum.hpp"

#include <algorithm>
#include <fstream>
#include <random>

#include "resolver/CachePath.hpp"
#include "resolver/Checksum.hpp"

namespace resolver {

namespace fs = std::filesystem;

namespace {

constexpr size_t kSha1Bytes = 20;
constexpr size_t kRecordLimit = 4096;  // a checksum file holds a digest and perhaps a file name

// The side files of a cached file that its check looks at (the names
// auxiliaryFile gives), built as plain strings: this runs for every file of
// a warm run.
struct SideFiles {
  std::string checksumFile;  // "NAME.sha1"
  std::string header;        // ".NAME__sha1"
  std::string memo;          // ".NAME__sha1.computed"

  explicit SideFiles(const fs::path& file) : checksumFile(file.native() + ".sha1") {
    const std::string& path = file.native();
    size_t name = path.rfind('/') + 1;  // 0 without a folder
    header = path.substr(0, name) + "." + path.substr(name) + "__sha1";
    memo = header + ".computed";
  }
};

struct Record {
  const std::string* file;
  platform::ModifiedTime modified;
};

// The side file that recorded the digest at download time. A download keeps
// one of the two (the checksum file only when the server sent no header), so
// the one seen most often is looked for first.
std::optional<Record> recordOf(const SideFiles& side, bool withChecksumFile) {
  if (withChecksumFile)
    if (std::optional<platform::ModifiedTime> modified = platform::regularFileModified(side.checksumFile))
      return Record{&side.checksumFile, *modified};
  if (std::optional<platform::ModifiedTime> modified = platform::regularFileModified(side.header))
    return Record{&side.header, *modified};
  return std::nullopt;
}

// The file's digest: the memo's while the file has not changed since it was
// written, else computed afresh; none when the file cannot be read.
std::optional<std::string> digestOf(const fs::path& file, const SideFiles& side, platform::ModifiedTime modified) {
  std::optional<platform::RegularFile> memo = platform::readRegularFile(side.memo, kSha1Bytes);
  if (memo && memo->content.size() == kSha1Bytes && memo->modified >= modified) return hexOf(memo->content);
  try {
    return Sha1::ofFile(file);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

fs::path checksumFileOf(const fs::path& file) { return file.native() + ".sha1"; }

bool matchesRecordedSha1(const fs::path& file, platform::ModifiedTime modified, bool withChecksumFile) {
  SideFiles side(file);
  std::optional<Record> record = recordOf(side, withChecksumFile);
  if (!record) return true;
  // A memo is written only when the file matched its record: while it is
  // newer than both, they still match.
  std::optional<platform::ModifiedTime> memo = platform::regularFileModified(side.memo);
  if (memo && *memo >= std::max(modified, record->modified)) return true;
  std::string expected = readChecksumFile(*record->file).value_or("(none)");
  std::optional<std::string> actual = digestOf(file, side, modified);
  if (!actual || !sameDigest(expected, *actual)) return false;
  memoiseSha1(file, *actual);
  return true;
}

void memoiseSha1(const fs::path& file, const std::string& hex) {
  std::optional<std::string> raw = bytesOfHex(hex);
  if (!raw || raw->size() != kSha1Bytes) return;
  // Written beside and renamed into place, so that a reader never sees half a memo.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string memo = SideFiles(file).memo;
  fs::path temporary = memo + "." + std::to_string(random()) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(raw->data(), static_cast<std::streamsize>(raw->size()));
    if (!out.flush()) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return;
    }
  }
  std::error_code ec;
  fs::rename(temporary, memo, ec);
  if (ec) fs::remove(temporary, ec);
}

std::optional<std::string> readChecksumFile(const fs::path& file) {
  std::optional<platform::RegularFile> content = platform::readRegularFile(file.native(), kRecordLimit);
  return content ? parseChecksum(content->content) : std::nullopt;
}

}  // namespace resolver
