#pragma once

#include <string>

namespace platform {

// An exclusive lock over a whole file (a POSIX record lock of the write type,
// start 0, length 0), held until the object is destroyed. It is taken on the
// open file itself, so it excludes other holders in this process as well as
// other processes' record locks on the same file.
class FileLock {
 public:
  // Opens (creating it when missing) and locks `path`, waiting while another
  // holder has it. Fails with a FileSystemException.
  static FileLock acquire(const std::string& path);

  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
