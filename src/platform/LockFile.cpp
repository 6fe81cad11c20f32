#include "platform/LockFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/lang/Throwable.hpp"

namespace platform {

namespace {

using zelk::lang::IOException;

struct flock wholeFile(short type) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = 0;
  request.l_pid = 0;  // must be 0 for open-file locks
  return request;
}

std::string reason(int error) { return std::string(std::strerror(error)); }

}  // namespace

LockFile::LockFile(const std::filesystem::path& path) : path_(path) {
  fd_ = Descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd_) throw IOException(path.string() + " (" + reason(errno) + ")");
}

bool LockFile::isNamedBy(const std::filesystem::path& path) const {
  struct stat opened {
  }, named{};
  if (!fd_ || ::fstat(fd_.get(), &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void LockFile::close() {
  fd_.reset();
  locked_ = false;
}

void LockFile::requireOpen() const {
  if (!fd_) throw IOException(path_.string() + " (file is closed)");
}

void LockFile::lock() {
  requireOpen();
  if (locked_) throw zelk::lang::IllegalStateException("A lock on " + path_.string() + " is already held");
  struct flock request = wholeFile(F_WRLCK);
  while (::fcntl(fd_.get(), F_OFD_SETLKW, &request) != 0) {
    if (errno != EINTR) throw IOException("Cannot lock " + path_.string() + ": " + reason(errno));
  }
  locked_ = true;
}

bool LockFile::tryLock() {
  requireOpen();
  if (locked_) return false;
  struct flock request = wholeFile(F_WRLCK);
  while (::fcntl(fd_.get(), F_OFD_SETLK, &request) != 0) {
    if (errno == EAGAIN || errno == EACCES) return false;
    if (errno != EINTR) throw IOException("Cannot lock " + path_.string() + ": " + reason(errno));
  }
  locked_ = true;
  return true;
}

void LockFile::unlock() {
  if (!fd_ || !locked_) return;
  struct flock request = wholeFile(F_UNLCK);
  int rc = ::fcntl(fd_.get(), F_OFD_SETLK, &request);
  int error = errno;
  locked_ = false;
  if (rc != 0) throw IOException("Cannot unlock " + path_.string() + ": " + reason(error));
}

}  // namespace platform
