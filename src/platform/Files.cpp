#include "platform/Files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "zelk/lang/Throwable.hpp"

namespace platform {

namespace {
[[noreturn]] void fail(const std::filesystem::path& file, int error) {
  throw zelk::lang::IOException(file.string() + " (" + std::strerror(error) + ")");
}
}  // namespace

void writeNewPrivateFile(const std::filesystem::path& file, std::string_view content) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail(file, errno);
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      fail(file, error);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0) fail(file, errno);
}

std::filesystem::path executablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw zelk::lang::IOException("Cannot read /proc/self/exe (" + ec.message() + ")");
  return self;
}

}  // namespace platform
