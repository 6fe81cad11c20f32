#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/lang/Properties.hpp"
#include "base/lang/Throwable.hpp"
#include "base/toolbox/Resources.hpp"

namespace zelk::toolbox {

// The entries of one build-information resource (properties text).
class BuildInfoResource {
 public:
  explicit BuildInfoResource(std::string_view text) : entries_(lang::readProperties(text)) {}

  // The value of `key`, absent when the resource lacks it.
  std::optional<std::string> get(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> entries_;
};

// A value computed once, on first use; a failure is kept and raised again by
// every later read instead of retrying.
template <class T>
class LoadedOnce {
 public:
  explicit LoadedOnce(const std::function<T()>& load) {
    try {
      value_.emplace(load());
    } catch (...) {
      failure_ = lang::Failure::current();
    }
  }

  const T& get() const {
    if (failure_) failure_.rethrow();
    return *value_;
  }

 private:
  std::optional<T> value_;
  lang::Failure failure_;
};

// The values of the embedded resource `name`, made by `load` on the first call
// (one Values type per resource).
template <class Values>
const Values& loadResourceOnce(std::string_view name, Values (*load)(std::optional<std::string_view>)) {
  static const LoadedOnce<Values> loaded([&] { return load(Resources::find(name)); });
  return loaded.get();
}

}  // namespace zelk::toolbox
