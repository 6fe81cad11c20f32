#pragma once

#include <string>

#include "base/lang/Throwable.hpp"

namespace zelk::launcher {

// The text report of a failure: its text form, one "\tat " line per stack
// frame, then each cause as "Caused by: " and its own lines; every line ends
// with a line break.
struct FailureReport {
  static std::string render(const lang::Failure& failure);
  static std::string render(const lang::Throwable& failure);
};

}  // namespace zelk::launcher
