#include "platform/CacheLock.hpp"

#include <unistd.h>

namespace platform {

CacheLock CacheLock::acquire(const std::filesystem::path& file) {
  while (true) {
    LockFile lock(file);
    lock.lock();
    if (lock.isNamedBy(file)) return CacheLock(std::move(lock), file);
  }
}

std::optional<CacheLock> CacheLock::tryAcquire(const std::filesystem::path& file) {
  while (true) {
    LockFile lock(file);
    if (!lock.tryLock()) return std::nullopt;
    if (lock.isNamedBy(file)) return CacheLock(std::move(lock), file);
  }
}

void CacheLock::releaseAndDelete() {
  // Makes a repeated call harmless.
  if (!lock_.isOpen()) return;
  ::unlink(file_.c_str());
  lock_.close();
}

}  // namespace platform
