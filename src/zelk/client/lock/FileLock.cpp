/*
 * Takes the lock through one open file that the FileLock shares with the handles it gives out,
 * reopening it on demand after a close.
 */
#include "zelk/client/lock/FileLock.hpp"

namespace zelk::client::lock {

FileLock::FileLock(std::string path) : path_(std::move(path)) { initializeIfNeeded(); }

void FileLock::initializeIfNeeded() {
  if (!chan_ || !chan_->isOpen()) chan_ = std::make_shared<platform::LockFile>(path_);
}

void FileLock::close() {
  if (chan_) chan_->close();
}

std::unique_ptr<Locked> FileLock::lock() {
  initializeIfNeeded();
  chan_->lock();
  // The handle shares the open file, so release() works on the very opening that took the lock.
  return std::make_unique<FileLocked>(chan_);
}

std::unique_ptr<TryLocked> FileLock::tryLock() {
  initializeIfNeeded();
  // A null file marks the failed attempt: isLocked() is false and release() does nothing.
  if (!chan_->tryLock()) return std::make_unique<FileTryLocked>(nullptr);
  return std::make_unique<FileTryLocked>(chan_);
}

std::string FileLock::toString() const { return "FileLock{@" + identityHash(this) + ", path='" + path_ + "'}"; }

void FileLocked::release() {
  // A closed file has dropped its lock already.
  if (lock_ && lock_->isOpen()) lock_->unlock();
}

}  // namespace zelk::client::lock
