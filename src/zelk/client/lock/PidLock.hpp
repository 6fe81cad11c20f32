#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "zelk/client/lock/Lock.hpp"

namespace zelk::client::lock {

// A lock that needs no locking support of the file system: a file created
// exclusively that holds "<pid>:<start time in epoch ms>" of its holder. A file
// whose holder no longer lives (or whose process id now names a process with
// another start time) counts as free.
class PidLock final : public Lock {
 public:
  struct LockInfo {
    std::int64_t pid;
    std::int64_t startTime;
    bool operator==(const LockInfo&) const = default;
  };

  // Touches no file. The path is made absolute and normalised.
  explicit PidLock(const std::filesystem::path& path);

  // The start time of this process in epoch milliseconds, computed once;
  // throws zelk::lang::IllegalStateException when the system reports none.
  static std::int64_t startTime();
  // What this process writes into a lock file it takes.
  std::string createLockContent() const;
  std::optional<LockInfo> readLockInfo() const;
  static bool isHeldByLiveProcess(const LockInfo& info);
  bool isLockValid() const;
  // Removes the file at `path` only when it holds `content`; never fails.
  static void deleteIfOwned(const std::filesystem::path& path, const std::string& content);

  void close() override {}
  void delete_() override {}
  std::unique_ptr<Locked> lock() override;
  bool probe() override { return !isLockValid(); }
  std::unique_ptr<TryLocked> tryLock() override;
  std::string toString() const override;

  const std::filesystem::path& lockPath() const { return lockPath_; }

 private:
  std::filesystem::path lockPathNio_;
  std::filesystem::path lockPath_;
  std::int64_t pid_;
};

class PidTryLocked final : public TryLocked {
 public:
  PidTryLocked(std::optional<std::filesystem::path> lockPath, std::string content, bool locked)
      : lockPath_(std::move(lockPath)), content_(std::move(content)), locked_(locked) {}
  void release() override;
  bool isLocked() const override { return locked_; }
  const std::string& content() const { return content_; }

 private:
  std::optional<std::filesystem::path> lockPath_;  // present only when the lock was taken
  std::string content_;
  bool locked_;
};

}  // namespace zelk::client::lock
