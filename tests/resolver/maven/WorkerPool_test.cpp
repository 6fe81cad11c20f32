/*
 * Runs batches of different sizes through one pool and checks that run has called each index
 * exactly once by the time it returns.
 */
#include "resolver/maven/WorkerPool.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace resolver::maven {
namespace {

TEST(WorkerPool, CallsEveryIndexOnceAndReturnsWhenAllAreDone) {
  WorkerPool pool(3);
  for (size_t count : {0, 1, 2, 7, 100, 3}) {
    std::vector<int> calls(count, 0);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    pool.run(count, [&](size_t i) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard lock(mutex);
      ++calls[i];
      threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(calls, std::vector<int>(count, 1)) << count;
    // The limit is the three workers plus the thread that calls run.
    EXPECT_LE(threads.size(), 4u);
  }
}

}  // namespace
}  // namespace resolver::maven
