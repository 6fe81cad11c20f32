#include "zelk/client/lock/PidLock.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "base/toolbox/Files.hpp"
#include "platform/ForkedChild.hpp"
#include "platform/Process.hpp"
#include "zelk/api/TempFolder.hpp"
#include "zelk/client/lock/Locks.hpp"

namespace fs = std::filesystem;

namespace zelk::client::lock {
namespace {

using platform::testing::ForkedChild;
using zelk::api::testing::TempFolder;

std::string read(const fs::path& file) { return zelk::toolbox::readWholeFile(file).value_or(""); }

// The exact content expected while this process holds a lock, for example "4711:1700000000000".
std::string self() { return std::to_string(::getpid()) + ":" + std::to_string(PidLock::startTime()); }

// The id of a process that has ended and been reaped.
int deadPid() {
  // The child leaves through _exit, which skips exit handlers and does not flush stream buffers
  // copied from the parent.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  // Reaping matters: until then the ended child remains a zombie and its id still names an
  // existing process.
  int status;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(PidLock, LockFileContentIsReadLikeThePeerDoes) {
  struct Case {
    std::string content;
    std::optional<PidLock::LockInfo> info;
  };
  // Only the first two fields count, so "123:456:789" gives 123 and 456. White space is dropped
  // around the whole text but not inside it, which is why "1 :456" has no value. One sign is
  // allowed per number, and a number beyond 64 bits gives no value rather than a clipped one.
  const Case cases[] = {
      {"123:456", PidLock::LockInfo{123, 456}},
      {"123:456:789", PidLock::LockInfo{123, 456}},
      {" 123:456\n", PidLock::LockInfo{123, 456}},
      {"+123:-456", PidLock::LockInfo{123, -456}},
      {"123:456::", PidLock::LockInfo{123, 456}},
      {"123", std::nullopt},
      {"123:", std::nullopt},
      {":456", std::nullopt},
      {"abc:456", std::nullopt},
      {"1 :456", std::nullopt},
      {"", std::nullopt},
      {"123:4 56", std::nullopt},
      {"+-1:456", std::nullopt},
      {"-:456", std::nullopt},
      {"99999999999999999999:456", std::nullopt},
      {"9223372036854775807:-9223372036854775808", PidLock::LockInfo{INT64_MAX, INT64_MIN}},
  };
  TempFolder tmp;
  PidLock lock(tmp / "lock");
  EXPECT_EQ(lock.readLockInfo(), std::nullopt) << "no file";
  for (const Case& c : cases) {
    tmp.file("lock", c.content);
    EXPECT_EQ(lock.readLockInfo(), c.info) << "'" << c.content << "'";
  }
  tmp.mkdirs("folder");
  EXPECT_EQ(PidLock(tmp / "folder").readLockInfo(), std::nullopt) << "unreadable";
}

TEST(PidLock, AHolderCountsOnlyWhileItsProcessLivesWithTheSameStartTime) {
  std::int64_t start = PidLock::startTime();
  EXPECT_GT(start, 1'000'000'000'000);  // after 2001, in milliseconds
  EXPECT_TRUE(PidLock::isHeldByLiveProcess({::getpid(), start}));
  // Five milliseconds off means another process that got the same id later or earlier, so the
  // holder is gone.
  EXPECT_FALSE(PidLock::isHeldByLiveProcess({::getpid(), start - 5}));
  EXPECT_FALSE(PidLock::isHeldByLiveProcess({deadPid(), start}));
  // To kill(), -1 and 0 address groups of processes instead of one, so an existence check through
  // it could succeed; neither may count as a holder.
  EXPECT_FALSE(PidLock::isHeldByLiveProcess({-1, start}));
  EXPECT_FALSE(PidLock::isHeldByLiveProcess({0, start}));
  // 2^40 does not fit a 32-bit pid and would become 0 if cut down, so the range has to be checked
  // before narrowing.
  EXPECT_FALSE(PidLock::isHeldByLiveProcess({std::int64_t{1} << 40, start}));
}

TEST(PidLock, TryLockWritesTheContentAndIsNotReentrant) {
  TempFolder tmp;
  // The folder "deeper" does not exist yet; taking the lock must not depend on the caller creating
  // it.
  PidLock lock(tmp / "deeper" / "lock");
  std::unique_ptr<TryLocked> held = lock.tryLock();
  ASSERT_TRUE(held->isLocked());
  EXPECT_EQ(read(tmp / "deeper" / "lock"), self());
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp / "deeper")) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"lock", "lock.guard"})) << "nothing staged is left, the guard stays";
  EXPECT_FALSE(lock.probe());
  std::unique_ptr<TryLocked> again = lock.tryLock();
  EXPECT_FALSE(again->isLocked());
  // Both handles carry the same process identity, so a refused one must know that it owns nothing,
  // or it would delete the holder's file.
  again->release();
  EXPECT_EQ(read(tmp / "deeper" / "lock"), self());
  held->release();
  EXPECT_FALSE(fs::exists(tmp / "deeper" / "lock"));
  EXPECT_TRUE(lock.probe());
}

// Where the side file that orders takers of a stale lock cannot be locked
// (a file system without record locks; here a folder in its place), the lock
// still works.
TEST(PidLock, WorksWithoutItsGuard) {
  TempFolder tmp;
  // A folder cannot be opened for writing, so the guard cannot be locked here.
  fs::create_directories(tmp / "lock.guard");
  PidLock lock(tmp / "lock");
  std::unique_ptr<TryLocked> held = lock.tryLock();
  ASSERT_TRUE(held->isLocked());
  EXPECT_EQ(read(tmp / "lock"), self());
  EXPECT_FALSE(lock.tryLock()->isLocked());
  held->release();
  EXPECT_TRUE(lock.probe());
  lock.lock()->release();
  EXPECT_FALSE(fs::exists(tmp / "lock"));
}

TEST(PidLock, StaleLocksAreTakenOverButProbingLeavesThem) {
  TempFolder tmp;
  PidLock lock(tmp / "lock");
  // Three ways to be stale: the process is gone, the id is alive but started one second off, and
  // the content cannot be parsed.
  const std::string stale[] = {
      std::to_string(deadPid()) + ":" + std::to_string(PidLock::startTime()),
      std::to_string(::getpid()) + ":" + std::to_string(PidLock::startTime() - 1000),
      "garbage",
  };
  for (const std::string& content : stale) {
    tmp.file("lock", content);
    EXPECT_TRUE(lock.probe()) << content;
    // A probe reports a stale lock as free without rewriting or removing the file; only taking the
    // lock replaces it.
    EXPECT_EQ(read(tmp / "lock"), content);
    std::unique_ptr<TryLocked> taken = lock.tryLock();
    EXPECT_TRUE(taken->isLocked()) << content;
    EXPECT_EQ(read(tmp / "lock"), self());
    taken->release();
  }
}

TEST(PidLock, ReleaseRemovesOnlyItsOwnFile) {
  TempFolder tmp;
  PidLock lock(tmp / "lock");
  std::unique_ptr<TryLocked> held = lock.tryLock();
  ASSERT_TRUE(held->isLocked());
  // Simulates another owner replacing the file: release has to compare the content before it
  // removes anything.
  tmp.file("lock", "1:2");
  held->release();
  EXPECT_EQ(read(tmp / "lock"), "1:2");
  fs::remove(tmp / "lock");
  // A second release, now with no file at all, is harmless.
  EXPECT_NO_THROW(held->release());
  EXPECT_FALSE(fs::exists(tmp / "lock"));
}

TEST(PidLock, AnotherProcessHoldsUntilItEndsAndLockWaitsForIt) {
  TempFolder tmp;
  // Writes the lock file as a fresh process would (a forked child shares the
  // parent's cached start time, so it cannot use PidLock itself).
  ForkedChild holder([&] {
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before the child answers 'y'.
    std::ofstream(tmp / "lock") << ::getpid() << ":" << *platform::processStartMillis(::getpid());
    return 'y';
  });
  ASSERT_EQ(holder.answer(), 'y');
  PidLock lock(tmp / "lock");
  EXPECT_FALSE(lock.probe());
  EXPECT_FALSE(lock.tryLock()->isLocked());
  std::int64_t holderPid = holder.pid();
  EXPECT_EQ(lock.readLockInfo()->pid, holderPid);
  holder.kill();  // ends without releasing: the file stays and is stale now
  EXPECT_TRUE(fs::exists(tmp / "lock"));
  std::unique_ptr<Locked> taken = lock.lock();
  EXPECT_EQ(read(tmp / "lock"), self());
}

TEST(PidLock, ARelativePathIsMadeAbsoluteAndNormalised) {
  TempFolder tmp;
  fs::path before = fs::current_path();
  fs::current_path(tmp.root());
  // Resolved against the working directory at construction, since that is changed back before the
  // path is asked for. Neither "a" nor "b" exists, so "a/.." is removed from the text alone.
  PidLock lock("a/../b/lockfile");
  fs::current_path(before);
  EXPECT_EQ(lock.lockPath(), tmp / "b" / "lockfile");
  EXPECT_NE(lock.toString().find(", path='" + (tmp / "b" / "lockfile").string() + "'}"), std::string::npos);
  EXPECT_EQ(lock.toString().rfind("PidLock{@", 0), 0u);
}

TEST(Locks, PidLocksOfADirectoryTouchNothingOnDisk) {
  TempFolder tmp;
  std::string dir = tmp.root().string();
  Locks locks = Locks::forDirectory(dir, false);
  EXPECT_EQ(static_cast<PidLock&>(*locks.launcherLock).lockPath(), tmp / "launcherLock");
  EXPECT_EQ(static_cast<PidLock&>(*locks.daemonLock).lockPath(), tmp / "daemonLock");
  EXPECT_TRUE(fs::is_empty(tmp.root()));
  std::unique_ptr<Locked> held = locks.launcherLock->lock();
  // Unlike with file locks, closing does not end a held lock: its file stays with this process as
  // holder.
  locks.close();
  EXPECT_EQ(read(tmp / "launcherLock"), self());
}

// Many takers that all find the same stale lock: exactly one may win.
TEST(PidLock, OfManyTakersOfAStaleLockOneWins) {
  for (int round = 0; round < 20; ++round) {
    api::testing::TempFolder tmp;
    { std::ofstream(tmp / "lock") << deadPid() << ":" << PidLock::startTime(); }
    std::atomic<int> winners{0};
    std::vector<std::thread> takers;
    for (int i = 0; i < 8; ++i)
      takers.emplace_back([&] {
        PidLock lock(tmp / "lock");
        if (lock.tryLock()->isLocked()) ++winners;
      });
    for (std::thread& t : takers) t.join();
    ASSERT_EQ(winners, 1) << "round " << round;
  }
}

}  // namespace
}  // namespace zelk::client::lock
