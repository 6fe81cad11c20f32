#include "platform/CacheLock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zelk/lang/Throwable.hpp"

namespace platform {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const char* what) {
  throw zelk::lang::FileSystemException(file.string() + ": " + what + ": " + std::strerror(errno));
}

bool lockWaiting(int fd) {
  struct flock request {};
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = 0;
  while (fcntl(fd, F_SETLKW, &request) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether `fd` is still the file that `file` names.
bool stillNamed(int fd, const std::filesystem::path& file) {
  struct stat opened {}, named {};
  if (fstat(fd, &opened) != 0 || stat(file.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

CacheLock CacheLock::acquire(const std::filesystem::path& file) {
  while (true) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail(file, "cannot open lock file");
    if (!lockWaiting(fd)) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      fail(file, "cannot lock");
    }
    if (stillNamed(fd, file)) return CacheLock(fd, file);
    ::close(fd);
  }
}

CacheLock::CacheLock(CacheLock&& other) noexcept : fd_(other.fd_), file_(std::move(other.file_)) { other.fd_ = -1; }

CacheLock& CacheLock::operator=(CacheLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    file_ = std::move(other.file_);
    other.fd_ = -1;
  }
  return *this;
}

CacheLock::~CacheLock() { release(); }

void CacheLock::releaseAndDelete() {
  if (fd_ < 0) return;
  ::unlink(file_.c_str());
  release();
}

void CacheLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
