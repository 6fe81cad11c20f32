#include "platform/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Descriptor.hpp"

namespace platform {

namespace {

ModifiedTime modifiedOf(const struct stat& status) {
  const struct timespec& time = status.st_mtim;
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Reads up to `size` bytes into `data`, fewer at the end of the file; none on an error.
std::optional<size_t> readUpTo(int fd, char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

std::optional<ModifiedTime> regularFileModified(const std::string& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return modifiedOf(status);
}

std::optional<RegularFile> readRegularFile(const std::string& file, size_t limit) {
  return readRegularFileIfPresent(file, limit).file;
}

RegularFileRead readRegularFileIfPresent(const std::string& file, size_t limit) {
  // Non-blocking, so that a pipe in its place is not waited on.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    // A file that is there but cannot be opened (no permission, no
    // descriptor left) is told apart by a look at it.
    bool absent = errno == ENOENT || errno == ENOTDIR || !regularFileModified(file);
    return {std::nullopt, absent};
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return {};
  if (!S_ISREG(status.st_mode)) return {std::nullopt, true};
  if (static_cast<size_t>(status.st_size) > limit) return {};
  // As much as the size says: a file that changes meanwhile is read as far as that.
  RegularFile out{std::string(static_cast<size_t>(status.st_size), '\0'), modifiedOf(status)};
  std::optional<size_t> done = readUpTo(fd.get(), out.content.data(), out.content.size());
  if (!done) return {};
  out.content.resize(*done);
  return {std::move(out)};
}

std::optional<std::string> readFileHead(const std::string& file, size_t size) {
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::nullopt;
  std::string head(size, '\0');
  std::optional<size_t> done = readUpTo(fd.get(), head.data(), size);
  if (!done) return std::nullopt;
  head.resize(*done);
  return head;
}

}  // namespace platform
