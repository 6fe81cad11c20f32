#pragma once

#include <memory>
#include <string>

#include "platform/LockFile.hpp"
#include "zelk/client/lock/Lock.hpp"

namespace zelk::client::lock {

// An exclusive operating-system lock on the whole lock file. The file is
// opened (created when absent) by the constructor and again by the first
// lock, tryLock or probe after a close; its content is never touched.
class FileLock final : public Lock {
 public:
  // Throws zelk::lang::IOException when the file cannot be opened.
  explicit FileLock(std::string path);

  void close() override;
  void delete_() override { close(); }
  std::unique_ptr<Locked> lock() override;
  std::unique_ptr<TryLocked> tryLock() override;
  std::string toString() const override;

  const std::string& path() const { return path_; }

 private:
  void initializeIfNeeded();
  std::string path_;
  // The open file through which the lock is taken; a new one after each close,
  // so a handle of an earlier opening can never release a later lock.
  std::shared_ptr<platform::LockFile> chan_;
};

class FileLocked : public virtual Locked {
 public:
  explicit FileLocked(std::shared_ptr<platform::LockFile> lock) : lock_(std::move(lock)) {}
  void release() override;

 protected:
  std::shared_ptr<platform::LockFile> lock_;  // null: no lock
};

class FileTryLocked final : public FileLocked, public TryLocked {
 public:
  explicit FileTryLocked(std::shared_ptr<platform::LockFile> lock) : FileLocked(std::move(lock)) {}
  void release() override { FileLocked::release(); }
  bool isLocked() const override { return lock_ != nullptr; }
};

}  // namespace zelk::client::lock
