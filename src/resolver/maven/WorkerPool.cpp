/*
 * Spreads numbered calls over lazily started threads and the calling one. run publishes the task
 * and its count under the mutex, then the threads claim indices from next_ in drain until none are
 * left. Since that state is shared, calls of run must not overlap.
 */
#include "resolver/maven/WorkerPool.hpp"

#include <algorithm>

namespace resolver::maven {

WorkerPool::WorkerPool(size_t threads) : maxThreads_(threads) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// Runs the pending calls one by one; `lock` is held between them.
void WorkerPool::drain(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    size_t i = next_++;
    const std::function<void(size_t)>* task = task_;
    // Counted before the lock is released, so run cannot see busy_ at zero while this call is
    // under way.
    ++busy_;
    lock.unlock();
    (*task)(i);
    lock.lock();
    --busy_;
  }
  if (busy_ == 0) done_.notify_all();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || next_ < count_; });
    if (stopping_) return;
    drain(lock);
  }
}

void WorkerPool::run(size_t count, const std::function<void(size_t)>& task) {
  std::unique_lock lock(mutex_);
  // Threads start when first needed: small graphs often need none.
  while (threads_.size() < std::min(maxThreads_, count > 0 ? count - 1 : 0)) threads_.emplace_back([this] { work(); });
  task_ = &task;
  count_ = count;
  next_ = 0;
  if (count > 1) wake_.notify_all();
  drain(lock);
  done_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
  count_ = next_ = 0;
}

}  // namespace resolver::maven
