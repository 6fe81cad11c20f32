#pragma once

#include <new>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/lang/Throwable.hpp"

namespace zelk::api {

// The outcome of a block: its value, or the non-fatal failure it raised.
template <class T>
using Try = std::variant<T, lang::Failure>;

struct Unit {
  bool operator==(const Unit&) const = default;
};

struct NonFatal {
  // Whether a failure may be turned into a value. Allocation failure, the
  // runtime's fatal errors (VirtualMachineError and its kinds) and interruption
  // are fatal; linkage failures and all else are not.
  static bool isNonFatal(const lang::Failure& failure);

  // Runs the block once. A non-fatal failure becomes the outcome; a fatal one
  // leaves unchanged.
  template <class F>
  static auto Try(F&& block) {
    using R = std::invoke_result_t<F>;
    using V = std::conditional_t<std::is_void_v<R>, Unit, R>;
    try {
      if constexpr (std::is_void_v<R>) {
        std::forward<F>(block)();
        return api::Try<V>{Unit{}};
      } else {
        return api::Try<V>{std::forward<F>(block)()};
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      lang::Failure failure = lang::Failure::current();
      if (!isNonFatal(failure)) throw;
      return api::Try<V>{std::move(failure)};
    }
  }
};

}  // namespace zelk::api
