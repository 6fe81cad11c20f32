#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/lang/Throwable.hpp"

namespace zelk::api::daemon {

// The outcome of a parse or a validation: Result::Of<T> is either a
// Result::Success<T> or a Result::Failure.
struct Result {
  template <class T>
  struct Success {
    T value;
    const T& get() const { return value; }
    std::optional<T> toOption() const { return value; }
    bool operator==(const Success&) const = default;
  };

  struct Failure {
    // One failure of a cause chain as plain data.
    struct ExceptionInfo {
      std::string clsName;
      std::optional<std::string> msg{};
      lang::StackTrace stack{};
      bool operator==(const ExceptionInfo&) const = default;
    };

    std::string error;
    // Every field but `error` has a default, so designated initialisers may name `error` alone.
    std::optional<std::filesystem::path> path{};
    int32_t index = -1;
    std::vector<ExceptionInfo> exception{};
    std::string tickerPrefix{};
    std::shared_ptr<const Failure> next{};

    // Raises the standard runtime failure whose message is the failure text.
    [[noreturn]] void get() const;
    std::string failureText() const;
    template <class T>
    std::optional<T> toOption() const {
      return std::nullopt;
    }

    static Failure fromException(const lang::Throwable& failure);
    static Failure fromException0(const lang::Throwable& failure, const lang::StackTrace& outerStack, int32_t offset);
    static lang::StackTrace cutOuterStack(const lang::StackTrace& outerStack, int32_t offset,
                                          const lang::StackTrace& innerStack);

    bool operator==(const Failure& o) const;
  };

  template <class T>
  using Of = std::variant<Success<T>, Failure>;

  // A failure rebuilt from data: its message and frames are those of `info`,
  // its type name is its own.
  class SerializedException final : public lang::Throwable {
   public:
    SerializedException(Failure::ExceptionInfo info, lang::Thrown cause);
    const Failure::ExceptionInfo& info() const { return info_; }

    // Rebuilds a chain, outermost first; fails on an empty list.
    static SerializedException from(const std::vector<Failure::ExceptionInfo>& causeChain);

   private:
    Failure::ExceptionInfo info_;
  };

  // A left text becomes a Failure with only `error` set; a right value a Success.
  template <class T>
  static Of<T> fromEither(std::variant<std::string, T> either) {
    if (either.index() == 0) return Failure{.error = std::get<0>(std::move(either))};
    return Success<T>{std::get<1>(std::move(either))};
  }
};

// The value of a Result, or the failure raised by Failure::get.
template <class T>
const T& get(const Result::Of<T>& result) {
  if (const auto* failure = std::get_if<Result::Failure>(&result)) failure->get();
  return std::get<Result::Success<T>>(result).value;
}

template <class T>
std::optional<T> toOption(const Result::Of<T>& result) {
  if (const auto* success = std::get_if<Result::Success<T>>(&result)) return success->value;
  return std::nullopt;
}

}  // namespace zelk::api::daemon
