#pragma once

#include <filesystem>

namespace platform {

// An exclusive whole-file POSIX record lock (fcntl, write type, start 0,
// length 0) on a file opened for reading and writing. The JVM resolver locks
// its cache files the same way, so the two exclude each other. The lock ends
// when the object is destroyed (or the process exits). Such locks belong to
// the process, so callers keep to one holder of a file per process.
class CacheLock {
 public:
  // Creates the file when missing and waits until the lock is ours. Should the
  // file be deleted and created anew by another holder while we wait, the
  // wait starts over on the new file, so the lock is always on the file that
  // the path names.
  static CacheLock acquire(const std::filesystem::path& file);

  CacheLock(CacheLock&& other) noexcept;
  CacheLock& operator=(CacheLock&& other) noexcept;
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;
  ~CacheLock();

  // Deletes the lock file while still holding the lock, then releases it.
  void releaseAndDelete();

 private:
  CacheLock(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}
  void release();

  int fd_ = -1;
  std::filesystem::path file_;
};

}  // namespace platform
