#include "platform/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Descriptor.hpp"

namespace platform {

namespace {

ModifiedTime modifiedOf(const struct stat& status) {
  const struct timespec& time = status.st_mtim;
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

}  // namespace

std::optional<ModifiedTime> regularFileModified(const std::string& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return modifiedOf(status);
}

std::optional<RegularFile> readRegularFile(const std::string& file, size_t limit) {
  // Non-blocking, so that a pipe in its place is not waited on.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::nullopt;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (static_cast<size_t>(status.st_size) > limit) return std::nullopt;
  // As much as the size says: a file that changes meanwhile is read as far as that.
  RegularFile out{std::string(static_cast<size_t>(status.st_size), '\0'), modifiedOf(status)};
  size_t done = 0;
  while (done < out.content.size()) {
    ssize_t n = ::read(fd.get(), out.content.data() + done, out.content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.content.resize(done);
  return out;
}

}  // namespace platform
