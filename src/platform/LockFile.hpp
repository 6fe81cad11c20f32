#pragma once

#include <filesystem>

#include "platform/Descriptor.hpp"

// Exclusive advisory record locks over a whole file (start 0, length 0, so the
// lock covers the file however far it grows), through fcntl.
//
// The locks belong to the open file, not to the process: closing some other
// descriptor of the same file does not drop them, and two open files of one
// file in the same process exclude each other like two processes do. They
// conflict with the classic per-process record locks that other programs (the
// engine's runtime) take on the same file.
namespace platform {

class LockFile {
 public:
  // Opens the file for reading and writing, creating it empty when absent and
  // never truncating it. Throws zelk::lang::IOException when it cannot.
  explicit LockFile(const std::filesystem::path& path);

  LockFile(LockFile&&) noexcept = default;
  LockFile& operator=(LockFile&&) noexcept = default;

  bool isOpen() const { return static_cast<bool>(fd_); }
  // Closes the file; a lock held through it ends.
  void close();

  // Waits until the lock is held. Throws zelk::lang::IllegalStateException when
  // this open file holds it already, zelk::lang::IOException when the system
  // refuses it.
  void lock();
  // One attempt that does not wait: false when another open file of the same
  // file (in this or another process) holds a lock, or when this one already
  // holds it. Throws zelk::lang::IOException for any other refusal.
  bool tryLock();
  // Gives the lock up; nothing happens when it is not held.
  void unlock();
  bool isLocked() const { return locked_; }
  // Whether the open file is still the one that `path` names (it may have been
  // deleted or replaced since it was opened).
  bool isNamedBy(const std::filesystem::path& path) const;

 private:
  void requireOpen() const;
  std::filesystem::path path_;
  Descriptor fd_;
  bool locked_ = false;
};

}  // namespace platform
