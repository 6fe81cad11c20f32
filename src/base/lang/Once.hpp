#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace zelk::lang {

// Runs a block once across threads. A failure of that one run is kept and
// raised again by every call, so no exception ever leaves std::call_once: in a
// launcher linked with the C++ runtime statically, one that does aborts the
// process.
class Once {
 public:
  template <class F>
  void run(F&& block) {
    std::call_once(flag_, [&]() noexcept {
      try {
        std::forward<F>(block)();
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::once_flag flag_;
  std::exception_ptr failure_;
};

}  // namespace zelk::lang
