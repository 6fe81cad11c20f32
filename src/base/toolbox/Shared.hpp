#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

// An immutable value held once and shared by its copies: a copy costs a
// count, not the value (a whole process environment, say). Compared by value.
namespace zelk::toolbox {

template <class T>
class Shared {
 public:
  Shared() : value_(std::make_shared<const T>()) {}
  Shared(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: a value is a Shared value
  // The value that `value` holds, shared with it (an empty pointer: T's default).
  explicit Shared(std::shared_ptr<const T> value) : value_(value ? std::move(value) : std::make_shared<const T>()) {}
  // For a container spelled as a list of its items, `{{"A", "1"}}`.
  template <class Item = typename T::value_type>
  Shared(std::initializer_list<Item> items) : value_(std::make_shared<const T>(items)) {}

  const T& get() const { return *value_; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }

  bool operator==(const Shared& other) const { return value_ == other.value_ || *value_ == *other.value_; }

 private:
  std::shared_ptr<const T> value_;
};

}  // namespace zelk::toolbox
