#include "platform/Files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/lang/FileErrors.hpp"
#include "base/lang/Throwable.hpp"

namespace platform {

namespace {
[[noreturn]] void fail(const std::filesystem::path& file, int error) {
  throw zelk::lang::IOException(file.string() + " (" + std::strerror(error) + ")");
}
}  // namespace

void removeRecursively(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::vector<fs::path> entries{path};  // each folder before what it holds
  for (size_t i = 0; i < entries.size(); ++i) {
    std::error_code error;
    if (fs::symlink_status(entries[i], error).type() != fs::file_type::directory) continue;
    fs::directory_iterator it(entries[i], error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) entries.push_back(it->path());
    if (error) zelk::lang::throwFileError(entries[i], error);
  }
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    std::error_code error;
    fs::remove(*entry, error);
    if (error) zelk::lang::throwFileError(*entry, error);
  }
}

Descriptor openForReading(const std::filesystem::path& file) {
  return Descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
}

std::string readToEnd(int fd) {
  std::string bytes;
  char buffer[8192];
  for (;;) {
    // Only a read of 0 marks the end, as short reads are normal: 10000 bytes may arrive as 8192,
    // 1808 and then 0.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      throw zelk::lang::IOException(std::string(std::strerror(errno)));
    }
  }
}

namespace {
// Writes `content` into `fd`, just opened on `file`, and closes it; a file that
// could not be written whole is removed: a part of the content is no use to anyone.
void writeWholeOrRemove(int fd, const std::filesystem::path& file, std::string_view content) {
  const char* p = content.data();
  size_t left = content.size();
  int error = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return;
  ::unlink(file.c_str());
  fail(file, error);
}
}  // namespace

void writeNewPrivateFile(const std::filesystem::path& file, std::string_view content) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail(file, errno);
  writeWholeOrRemove(fd, file, content);
}

void writeFile(const std::filesystem::path& file, std::string_view content) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(file, errno);
  writeWholeOrRemove(fd, file, content);
}

AppendFile AppendFile::open(const std::filesystem::path& file) {
  Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (!fd) fail(file, errno);
  return AppendFile(std::move(fd), file);
}

void AppendFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(file_, errno);
    // Usually empties the view at once; after a partial write the rest goes out in a further
    // write, where another process's record can come in between.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::uint64_t AppendFile::size() const {
  struct stat st {};
  // Asks the system each time, as other processes may have extended the file.
  if (::fstat(fd_.get(), &st) != 0) fail(file_, errno);
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> AppendFile::sizeWhileNamed() const {
  struct stat opened {
  }, named{};
  if (::fstat(fd_.get(), &opened) != 0) fail(file_, errno);
  if (::stat(file_.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
    return std::nullopt;
  return static_cast<std::uint64_t>(opened.st_size);
}

bool AppendFile::lock() {
  while (::flock(fd_.get(), LOCK_EX) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::filesystem::path executablePath() {
  std::error_code ec;
  // On Linux this link names the running program, independent of argv[0] and the working
  // directory.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw zelk::lang::IOException("Cannot read /proc/self/exe (" + ec.message() + ")");
  return self;
}

bool existsFollowingLinks(const std::string& file) {
  struct stat status;
  return ::stat(file.c_str(), &status) == 0;
}

}  // namespace platform
