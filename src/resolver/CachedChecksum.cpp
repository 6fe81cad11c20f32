#include "resolver/CachedChecksum.hpp"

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

  explicit SideFiles(const fs::path& file) {
    const std::string& path = file.native();
    size_t name = path.rfind('/') + 1;  // 0 without a folder
    checksumFile.reserve(path.size() + 5);
    checksumFile.append(path).append(".sha1");
    memo.reserve(path.size() + 16);
    memo.append(path, 0, name).append(".").append(path, name).append("__sha1");
    header = memo;
    memo.append(".computed");
  }
};

// The digest that the side file recorded at download time holds ("(none)"
// when it names none or cannot be read), or none without such a file. A
// download keeps one of the two (the checksum file only when the server sent
// no header), so the one seen most often is opened at once; the header's,
// seldom there, is looked at first (a look at a missing file costs less than
// an attempt to open it).
std::optional<std::string> recordOf(const SideFiles& side, bool withChecksumFile) {
  platform::RegularFileRead record{std::nullopt, true};
  if (withChecksumFile) record = platform::readRegularFileIfPresent(side.checksumFile, kRecordLimit);
  if (record.absent && platform::regularFileModified(side.header))
    record = platform::readRegularFileIfPresent(side.header, kRecordLimit);
  if (record.absent) return std::nullopt;
  std::optional<std::string> digest = record.file ? parseChecksum(record.file->content) : std::nullopt;
  return digest.value_or("(none)");
}

// The memo's digest while the file has not changed since it was written.
std::optional<std::string> memoOf(const SideFiles& side, platform::ModifiedTime modified) {
  std::optional<platform::RegularFile> memo = platform::readRegularFile(side.memo, kSha1Bytes);
  if (!memo || memo->content.size() != kSha1Bytes || memo->modified < modified) return std::nullopt;
  return hexOf(memo->content);
}

}  // namespace

fs::path checksumFileOf(const fs::path& file) { return file.native() + ".sha1"; }

RecordCheck compareWithRecordedSha1(const fs::path& file, platform::ModifiedTime modified, bool withChecksumFile) {
  SideFiles side(file);
  std::optional<std::string> expected = recordOf(side, withChecksumFile);
  if (!expected) return RecordCheck::NoRecord;
  // The memo stands for the file while the file is older than it; it is
  // compared with the record each time, so that a record replaced since (at
  // whatever time) or a wrong memo sends the file to be hashed again.
  std::optional<std::string> memo = memoOf(side, modified);
  if (memo && sameDigest(*expected, *memo)) return RecordCheck::Matches;
  std::string actual;
  try {
    actual = Sha1::ofFile(file);
  } catch (const std::exception&) {
    return RecordCheck::Differs;
  }
  if (!sameDigest(*expected, actual)) return RecordCheck::Differs;
  if (actual != memo) memoiseSha1(file, actual);
  return RecordCheck::Matches;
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
