#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/CacheLock.hpp"

namespace platform {
namespace {

TEST(CacheLock, ExcludesOtherThreadsOfTheProcessAndFollowsARecreatedFile) {
  auto file = std::filesystem::temp_directory_path() / ("zelk-cachelock-" + std::to_string(::getpid()) + ".lock");
  std::filesystem::remove(file);
  std::atomic<bool> secondHolds{false};
  std::thread second;
  {
    CacheLock first = CacheLock::acquire(file);
    second = std::thread([&] {
      CacheLock lock = CacheLock::acquire(file);
      secondHolds = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondHolds);
    // The holder deletes the file: the waiter must not keep a lock on the old one.
    first.releaseAndDelete();
  }
  second.join();
  EXPECT_TRUE(secondHolds);
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace platform
