/*
 * Keeps an unfinished download on disk in a form that a later run can continue, and reads the HTTP
 * headers that decide whether it may. The total goes into its own small file before any data is
 * written, so an interrupted part can be judged by comparing its size with that total. A writer
 * calls open, then write for each block, close, and finally finish or remove. Hash and byte count
 * build up over the life of the object and open does not reset them, so each download needs a
 * fresh PartFile.
 */
#include "resolver/PartFile.hpp"

#include <cerrno>
#include <system_error>

#include "resolver/CachePath.hpp"

namespace resolver {

namespace fs = std::filesystem;

namespace {

// Accepts digits alone, at most 18 of them, which always fit an int64_t, so std::stoll cannot
// throw. Signs, blanks and the "*" of an unknown total give nothing.
std::optional<int64_t> number(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoll(text);
}

std::optional<int64_t> readLength(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // One byte more than a valid file holds: a longer file then shows as a count of 9 and is
  // refused, as is a short or missing one.
  unsigned char bytes[9];
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  if (in.gcount() != 8) return std::nullopt;
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
  if (value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(value);
}

void writeLength(const fs::path& file, int64_t length) {
  char bytes[8];
  // Highest byte first, as readLength expects: a length of 258 ends in the bytes 1 and 2.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((static_cast<uint64_t>(length) >> (56 - 8 * i)) & 0xff);
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes, sizeof bytes);
}

}  // namespace

PartFile::PartFile(const fs::path& local)
    : path_(hiddenSibling(local, ".part")), lengthFile_(hiddenSibling(local, ".part.length")) {}

std::optional<PartFile::Unfinished> PartFile::unfinished() const {
  std::error_code ec;
  auto size = static_cast<int64_t>(fs::file_size(path_, ec));
  if (ec || size == 0) return std::nullopt;
  std::optional<int64_t> total = readLength(lengthFile_);
  // A part that already has the recorded size, or more, leaves nothing to ask for.
  if (!total || size >= *total) return std::nullopt;
  return Unfinished{size, *total};
}

PartFile::Unfinished PartFile::seen() const {
  std::error_code ec;
  auto size = static_cast<int64_t>(fs::file_size(path_, ec));
  return {ec ? 0 : size, readLength(lengthFile_).value_or(0)};
}

void PartFile::failed() {
  // Keeps the first cause, since later errors usually follow from it. Callers set errno to 0
  // before the stream operation, so that an old value is not reported as the reason.
  if (!failure_) failure_ = errno ? std::error_code(errno, std::generic_category()).message() : "write failed";
}

bool PartFile::open(bool append, std::optional<int64_t> total) {
  std::error_code ec;
  // An unknown total must delete the old record, or the new bytes would later be measured against
  // the size of an earlier download.
  if (total)
    writeLength(lengthFile_, *total);
  else
    fs::remove(lengthFile_, ec);
  if (append) {
    std::ifstream in(path_, std::ios::binary);
    // The last block is usually short: the read then fails although bytes arrived, so gcount
    // decides whether they are hashed.
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) sha_.update(buffer, static_cast<size_t>(in.gcount()));
  }
  // Has to come before open, as libstdc++ ignores the request once the file is in use.
  out_.rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  out_.open(path_, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!out_) failed();
  return static_cast<bool>(out_);
}

bool PartFile::write(const char* data, size_t size) {
  errno = 0;
  out_.write(data, static_cast<std::streamsize>(size));
  if (!out_) failed();
  sha_.update(data, size);
  written_ += static_cast<int64_t>(size);
  return static_cast<bool>(out_);
}

bool PartFile::close() {
  if (!out_.is_open()) return true;
  errno = 0;
  out_.close();
  if (out_.fail()) failed();
  return !out_.fail();
}

void PartFile::remove() {
  close();
  std::error_code ec;
  fs::remove(path_, ec);
  fs::remove(lengthFile_, ec);
}

void PartFile::finish(const fs::path& local) {
  // This overload throws on failure, which leaves the part and its total where they were. The
  // stream is not closed here, so close has to come first.
  fs::rename(path_, local);
  std::error_code ec;
  fs::remove(lengthFile_, ec);
}

bool continuesAt(const std::optional<std::string>& contentRange, int64_t from, int64_t total) {
  // "bytes FIRST-LAST/TOTAL"
  if (!contentRange || !contentRange->starts_with("bytes ")) return false;
  std::string range = contentRange->substr(6);
  size_t dash = range.find('-'), slash = range.find('/');
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
  std::optional<int64_t> first = number(range.substr(0, dash));
  std::optional<int64_t> last = number(range.substr(dash + 1, slash - dash - 1));
  std::optional<int64_t> whole = number(range.substr(slash + 1));
  // The answer must run to the very end of the file: from 100 of 200, "bytes 100-199/200" is
  // accepted, "bytes 100-149/200" is not.
  return first == from && whole == total && last && *last == total - 1;
}

std::optional<int64_t> announcedTotal(long status, const std::optional<std::string>& contentLength,
                                      const std::optional<std::string>& contentRange) {
  // The Content-Length of a 206 answer counts only the piece sent: 100 for "bytes 100-199/200",
  // whose total is 200.
  if (status != 206) return contentLength ? number(*contentLength) : std::nullopt;
  if (!contentRange) return std::nullopt;
  size_t slash = contentRange->find('/');
  return slash == std::string::npos ? std::nullopt : number(contentRange->substr(slash + 1));
}

}  // namespace resolver
