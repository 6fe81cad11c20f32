#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace resolver::maven {

// A few threads that live as long as one resolution, so that each round of
// fetching does not start threads of its own.
class WorkerPool {
 public:
  // At most `threads` besides the calling one.
  explicit WorkerPool(size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Calls task(i) for every i below count, on the pool and the calling thread,
  // and returns when all calls have returned. `task` must not throw.
  void run(size_t count, const std::function<void(size_t)>& task);

 private:
  void work();
  void drain(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  size_t maxThreads_;
  std::vector<std::thread> threads_;
  const std::function<void(size_t)>* task_ = nullptr;
  size_t count_ = 0, next_ = 0, busy_ = 0;
  bool stopping_ = false;
};

}  // namespace resolver::maven
