/*
 * Checks LockFile against other LockFile objects in this process and against classic record locks
 * in forked children. Classic locks never conflict within one process, so a child has to answer
 * whether the system really holds the lock. Each child tries once, reports 'y' or 'n', and keeps
 * what it got until it is finished or killed.
 */
#include "platform/FileLock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"
#include "platform/ForkedChild.hpp"
#include "zelk/api/TempFolder.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace platform {
namespace {

using testing::ForkedChild;
using zelk::api::testing::TempFolder;

// The classic per-process record lock, as the engine's runtime takes it.
bool classicTryLock(int fd) {
  // Zeroed start and length make the lock cover the whole file, however far it grows.
  struct flock request {};
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  return ::fcntl(fd, F_SETLK, &request) == 0;
}

// The descriptor is left open on purpose: closing it would end the child's lock before the parent
// has looked.
ForkedChild childHoldingClassicLock(const fs::path& file) {
  return ForkedChild([&] {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0666);
    return fd >= 0 && classicTryLock(fd) ? 'y' : 'n';
  });
}

TEST(LockFile, OpeningCreatesAnEmptyFileAndKeepsAnExistingOne) {
  TempFolder tmp;
  { LockFile created(tmp / "fresh"); }
  EXPECT_TRUE(fs::exists(tmp / "fresh"));
  EXPECT_EQ(fs::file_size(tmp / "fresh"), 0u);
  tmp.file("kept", "content");
  { LockFile kept(tmp / "kept"); }
  EXPECT_EQ(fs::file_size(tmp / "kept"), 7u);
  EXPECT_THROW(LockFile(tmp / "missing-folder" / "lock"), zelk::lang::IOException);
}

TEST(LockFile, ALockHeldInThisProcessIsRefusedThroughAnyOpenFile) {
  TempFolder tmp;
  LockFile first(tmp / "lock");
  LockFile second(tmp / "lock");
  ASSERT_TRUE(first.tryLock());
  EXPECT_FALSE(first.tryLock());
  EXPECT_TRUE(first.isLocked());
  // The holder gets an exception instead of waiting for itself.
  EXPECT_THROW(first.lock(), zelk::lang::IllegalStateException);
  EXPECT_FALSE(second.tryLock());
  EXPECT_FALSE(second.isLocked());
  first.unlock();
  EXPECT_TRUE(second.tryLock());
}

TEST(LockFile, ClosingAnotherDescriptorOfTheFileKeepsTheLock) {
  TempFolder tmp;
  // A process loses its classic record locks on a file when it closes any descriptor of that file.
  // Neither the plain close nor the closing of a second LockFile may have that effect here.
  LockFile held(tmp / "lock");
  ASSERT_TRUE(held.tryLock());
  ::close(::open((tmp / "lock").c_str(), O_RDONLY));
  LockFile other(tmp / "lock");
  other.close();
  ForkedChild child = childHoldingClassicLock(tmp / "lock");
  EXPECT_EQ(child.answer(), 'n');
}

TEST(LockFile, ExcludesTheClassicLocksOfOtherProcessesBothWays) {
  TempFolder tmp;
  {
    ForkedChild child = childHoldingClassicLock(tmp / "lock");
    ASSERT_EQ(child.answer(), 'y');
    LockFile file(tmp / "lock");
    EXPECT_FALSE(file.tryLock());
    child.finish();
    EXPECT_TRUE(file.tryLock());
    // A child tries the lock only once, so each new question needs a new child.
    ForkedChild late = childHoldingClassicLock(tmp / "lock");
    EXPECT_EQ(late.answer(), 'n');
    file.unlock();
    ForkedChild after = childHoldingClassicLock(tmp / "lock");
    EXPECT_EQ(after.answer(), 'y');
  }
}

TEST(LockFile, ALockEndsWithItsFileOrItsProcess) {
  TempFolder tmp;
  LockFile file(tmp / "lock");
  ASSERT_TRUE(file.tryLock());
  file.close();
  EXPECT_FALSE(file.isLocked());
  // Unlocking a closed file does nothing, whereas trying to lock it fails.
  EXPECT_NO_THROW(file.unlock());
  EXPECT_THROW(file.tryLock(), zelk::lang::IOException);
  {
    // The block ends this child, and with it the child's lock, before the next one is forked.
    ForkedChild child = childHoldingClassicLock(tmp / "lock");
    EXPECT_EQ(child.answer(), 'y');
  }
  ForkedChild killed([&] {
    // A local object would be destroyed on return from the lambda, before the answer is sent.
    auto* inChild = new LockFile(tmp / "lock");  // kept open until the child dies
    return inChild->tryLock() ? 'y' : 'n';
  });
  ASSERT_EQ(killed.answer(), 'y');
  LockFile again(tmp / "lock");
  EXPECT_FALSE(again.tryLock());
  killed.kill();
  EXPECT_TRUE(again.tryLock());
}

TEST(LockFile, LockWaitsUntilTheOtherProcessLetsGo) {
  TempFolder tmp;
  ForkedChild child = childHoldingClassicLock(tmp / "lock");
  ASSERT_EQ(child.answer(), 'y');
  LockFile file(tmp / "lock");
  auto start = std::chrono::steady_clock::now();
  // The pid is copied before the thread starts, so the thread does not touch the child object. The
  // killed child loses its lock at once, though it is reaped only later.
  int pid = child.pid();
  std::thread releaser([&] {
    std::this_thread::sleep_for(200ms);
    ::kill(pid, SIGKILL);
  });
  file.lock();
  releaser.join();
  // The limit lies below the 200 ms of sleep, yet far above the time a lock granted at once would
  // take.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_TRUE(file.isLocked());
}

}  // namespace
}  // namespace platform
