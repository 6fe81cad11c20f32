/*
 * Checks a lock built on a file's record lock against real rival processes. Such locks belong to a
 * process, so the rival has to be a forked child: it takes the lock itself and answers with one
 * character, while the test process goes through FileLock and compares. A child that got the lock
 * keeps it until it ends, which lets a test hold, contend and release in a fixed order. The final
 * test covers the pair of locks that Locks builds for a directory.
 */
#include "zelk/client/lock/FileLock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"
#include "platform/ForkedChild.hpp"
#include "zelk/api/TempFolder.hpp"
#include "zelk/client/lock/Locks.hpp"

namespace fs = std::filesystem;

namespace zelk::client::lock {
namespace {

using platform::testing::ForkedChild;
using zelk::api::testing::TempFolder;

// Another process that takes the lock file's lock the way the engine does and
// answers 'y' when it got it.
ForkedChild otherProcessLocking(const fs::path& file) {
  return ForkedChild([file] {
    // The descriptor stays open, since closing it would drop the record lock while the parent
    // still counts on it.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0666);
    // Zeroed l_start and l_len cover the file from its first byte to whatever end it gets, so an
    // empty file can be locked too.
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    // F_SETLK returns at once on a conflict, so a held lock gives 'n' instead of a child that
    // hangs.
    return fd >= 0 && ::fcntl(fd, F_SETLK, &request) == 0 ? 'y' : 'n';
  });
}

TEST(FileLock, ProbeOfAFreeLockCreatesTheFileAndLeavesTheLockFree) {
  TempFolder tmp;
  ASSERT_FALSE(fs::exists(tmp / "lock"));
  FileLock lock((tmp / "lock").string());
  EXPECT_TRUE(lock.probe());
  EXPECT_TRUE(fs::exists(tmp / "lock"));
  EXPECT_EQ(otherProcessLocking(tmp / "lock").answer(), 'y');
}

TEST(FileLock, ProbeOfALockHeldElsewhereIsFalseAndChangesNothing) {
  TempFolder tmp;
  FileLock lock((tmp / "lock").string());
  ForkedChild holder = otherProcessLocking(tmp / "lock");
  ASSERT_EQ(holder.answer(), 'y');
  EXPECT_FALSE(lock.probe());
  EXPECT_FALSE(lock.tryLock()->isLocked());
  holder.finish();
  EXPECT_TRUE(lock.probe());
}

TEST(FileLock, ATryLockOfALockThisProcessHoldsIsRefusedAndItsReleaseDoesNothing) {
  TempFolder tmp;
  FileLock lock((tmp / "lock").string());
  FileLock sameFile((tmp / "lock").string());
  std::unique_ptr<Locked> held = lock.lock();
  // The kernel does not refuse a process its own record lock, so the refusal through either object
  // has to be decided within the process.
  for (Lock* through : {static_cast<Lock*>(&lock), static_cast<Lock*>(&sameFile)}) {
    std::unique_ptr<TryLocked> again = through->tryLock();
    EXPECT_FALSE(again->isLocked());
    again->release();
    EXPECT_FALSE(through->probe());
  }
  // Closing any descriptor of a file drops the process's record locks on it; 'n' shows that the
  // refused attempts and probes did not cause that.
  EXPECT_EQ(otherProcessLocking(tmp / "lock").answer(), 'n');
  held->release();
  EXPECT_EQ(otherProcessLocking(tmp / "lock").answer(), 'y');
}

TEST(FileLock, LockWaitsForTheOtherProcess) {
  TempFolder tmp;
  FileLock lock((tmp / "lock").string());
  ForkedChild holder = otherProcessLocking(tmp / "lock");
  ASSERT_EQ(holder.answer(), 'y');
  ForkedChild waiter([&] {
    auto* inChild = new FileLock((tmp / "lock").string());  // kept until the child ends
    // The returned handle is dropped at once, yet the probe at the end expects the lock to be
    // held: losing a handle does not release it.
    inChild->lock();
    return 'y';
  });
  std::unique_ptr<TryLocked> attempt = lock.tryLock();
  EXPECT_FALSE(attempt->isLocked());
  holder.finish();
  EXPECT_EQ(waiter.answer(), 'y');
  EXPECT_FALSE(lock.probe());
}

TEST(FileLock, CloseEndsTheLockAndKeepsTheFileAndTheNextUseOpensItAgain) {
  TempFolder tmp;
  FileLock lock((tmp / "lock").string());
  std::unique_ptr<Locked> held = lock.lock();
  lock.close();
  EXPECT_TRUE(fs::exists(tmp / "lock"));
  EXPECT_EQ(otherProcessLocking(tmp / "lock").answer(), 'y');
  std::unique_ptr<TryLocked> again = lock.tryLock();
  EXPECT_TRUE(again->isLocked());
  held->release();  // of the earlier opening: must not touch the new lock
  EXPECT_EQ(otherProcessLocking(tmp / "lock").answer(), 'n');
  again->release();
  EXPECT_EQ(otherProcessLocking(tmp / "lock").answer(), 'y');
}

TEST(FileLock, AFileThatCannotBeOpenedIsAnError) {
  TempFolder tmp;
  EXPECT_THROW(FileLock((tmp / "missing" / "lock").string()), lang::IOException);
}

TEST(FileLock, TextFormShowsThePathAsGiven) {
  TempFolder tmp;
  std::string path = (tmp / "." / "lock").string();
  FileLock lock(path);
  EXPECT_TRUE(std::regex_match(lock.toString(), std::regex("FileLock\\{@[0-9a-f]+, path='" + path + "'\\}")))
      << lock.toString();
}

TEST(Locks, FileLocksOfADirectoryAndTheirClose) {
  TempFolder tmp;
  std::string dir = tmp.root().string();
  // True selects FileLock, which the casts below rely on; both files exist before a lock is taken.
  Locks locks = Locks::forDirectory(dir, true);
  EXPECT_EQ(static_cast<FileLock&>(*locks.launcherLock).path(), dir + "/launcherLock");
  EXPECT_EQ(static_cast<FileLock&>(*locks.daemonLock).path(), dir + "/daemonLock");
  EXPECT_TRUE(fs::exists(tmp / "launcherLock"));
  EXPECT_TRUE(fs::exists(tmp / "daemonLock"));
  std::unique_ptr<Locked> held = locks.launcherLock->lock();
  EXPECT_TRUE(locks.daemonLock->tryLock()->isLocked());
  locks.close();
  EXPECT_EQ(otherProcessLocking(tmp / "launcherLock").answer(), 'y');
  EXPECT_EQ(otherProcessLocking(tmp / "daemonLock").answer(), 'y');
  EXPECT_TRUE(fs::exists(tmp / "launcherLock"));
  EXPECT_TRUE(std::regex_match(locks.toString(), std::regex("zelk\\.client\\.lock\\.Locks@[0-9a-f]+")));
}

}  // namespace
}  // namespace zelk::client::lock
