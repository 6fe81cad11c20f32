#pragma once

#include <memory>
#include <string>

#include "zelk/client/lock/Lock.hpp"

namespace zelk::client::lock {

// The two locks of one daemon directory, both of one kind: `launcherLock`
// serialises launchers while they find or start the daemon, `daemonLock` is
// held by the daemon for its whole life.
class Locks {
 public:
  Locks(std::unique_ptr<Lock> launcherLock, std::unique_ptr<Lock> daemonLock)
      : launcherLock(std::move(launcherLock)), daemonLock(std::move(daemonLock)) {}

  static Locks forDirectory(const std::string& dir, bool useFileLocks);
  static Locks files(const std::string& dir);
  static Locks pid(const std::string& dir);

  // Deletes the launcher lock, then the daemon lock.
  void close();
  // "zelk.client.lock.Locks@" and the identity hash.
  std::string toString() const;

  std::unique_ptr<Lock> launcherLock;
  std::unique_ptr<Lock> daemonLock;
};

}  // namespace zelk::client::lock
