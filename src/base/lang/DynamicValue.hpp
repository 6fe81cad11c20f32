#pragma once

#include <functional>
#include <unordered_map>
#include <utility>

#include "base/lang/Once.hpp"

namespace zelk::lang {

// A value with one binding per thread and an initial value. withValue binds it
// for the duration of a block and restores the previous binding on every exit
// path. The launcher's own code runs on one thread; threads that we start copy
// the creator's binding explicitly (capture value(), then withValue).
template <class T>
class DynamicValue {
 public:
  explicit DynamicValue(std::function<T()> initial) : initial_(std::move(initial)) {}

  const T& value() const {
    Binding& b = binding();
    return b.bound ? b.value : initialValue();
  }

  template <class F>
  decltype(auto) withValue(T value, F&& block) const {
    Binding& b = binding();
    Binding saved = std::exchange(b, Binding{true, std::move(value)});
    struct Restore {
      Binding& target;
      Binding saved;
      ~Restore() { target = std::move(saved); }
    } restore{b, std::move(saved)};
    return std::forward<F>(block)();
  }

 private:
  struct Binding {
    bool bound = false;
    T value{};
  };
  Binding& binding() const {
    thread_local std::unordered_map<const DynamicValue*, Binding> bindings;
    return bindings[this];
  }
  const T& initialValue() const {
    once_.run([this] { initialValue_ = initial_(); });
    return initialValue_;
  }

  std::function<T()> initial_;
  mutable Once once_;  // a failure of initial_ is raised again by every read
  mutable T initialValue_{};
};

}  // namespace zelk::lang
