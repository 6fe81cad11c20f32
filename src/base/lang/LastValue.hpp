#pragma once

#include <memory>
#include <mutex>
#include <optional>

namespace zelk::lang {

// The last value computed from a key, for inputs that repeat within a run.
template <class Key, class Value>
class LastValue {
 public:
  template <class Compute>
  std::shared_ptr<const Value> get(const Key& key, const Compute& compute) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (value_ && key_ == key) return value_;
    }
    auto value = std::make_shared<const Value>(compute());
    std::lock_guard<std::mutex> lock(mutex_);
    key_ = key;
    value_ = value;
    return value;
  }

 private:
  std::mutex mutex_;
  // Optional so that no key is built before main: clang cannot constant-initialise a std::string.
  std::optional<Key> key_;
  std::shared_ptr<const Value> value_;
};

}  // namespace zelk::lang
