#pragma once

#include <filesystem>
#include <optional>

#include "platform/LockFile.hpp"

namespace platform {

// The lock of one cache entry: an exclusive whole-file record lock on its lock
// file, which the JVM resolver takes the same way, so the two exclude each
// other; being a lock of the open file, it also excludes other threads of the
// launcher. The lock ends when the object is destroyed (or the process exits).
class CacheLock {
 public:
  // Creates the file when missing and waits until the lock is ours. Should the
  // file be deleted and created anew by another holder while we wait, the
  // wait starts over on the new file, so the lock is always on the file that
  // the path names.
  static CacheLock acquire(const std::filesystem::path& file);
  // The same without waiting: none while another holds the lock.
  static std::optional<CacheLock> tryAcquire(const std::filesystem::path& file);

  CacheLock(CacheLock&&) noexcept = default;
  CacheLock& operator=(CacheLock&&) noexcept = default;

  // Deletes the lock file while still holding the lock, then releases it.
  void releaseAndDelete();

 private:
  CacheLock(LockFile lock, std::filesystem::path file) : lock_(std::move(lock)), file_(std::move(file)) {}

  LockFile lock_;
  std::filesystem::path file_;
};

}  // namespace platform
