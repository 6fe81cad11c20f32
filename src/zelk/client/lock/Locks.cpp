/*
 * Builds a directory's pair of locks, both file locks or both PID locks, under the same two file
 * names.
 */
#include "zelk/client/lock/Locks.hpp"

#include "zelk/client/lock/FileLock.hpp"
#include "zelk/client/lock/PidLock.hpp"

namespace zelk::client::lock {

Locks Locks::forDirectory(const std::string& dir, bool useFileLocks) { return useFileLocks ? files(dir) : pid(dir); }

Locks Locks::files(const std::string& dir) {
  // Constructing a FileLock opens its file, so a failure to open either one is thrown from here.
  auto launcher = std::make_unique<FileLock>(dir + "/launcherLock");
  auto daemon = std::make_unique<FileLock>(dir + "/daemonLock");
  return Locks(std::move(launcher), std::move(daemon));
}

Locks Locks::pid(const std::string& dir) {
  auto launcher = std::make_unique<PidLock>(dir + "/launcherLock");
  auto daemon = std::make_unique<PidLock>(dir + "/daemonLock");
  return Locks(std::move(launcher), std::move(daemon));
}

void Locks::close() {
  // For file locks this only closes the open files; both stay on disk.
  launcherLock->delete_();
  daemonLock->delete_();
}

std::string Locks::toString() const { return "zelk.client.lock.Locks@" + identityHash(this); }

}  // namespace zelk::client::lock
