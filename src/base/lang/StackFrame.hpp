#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelk::lang {

// One call of a failure's stack, as the engine's runtime records it.
struct StackFrame {
  std::string declaringClass;
  std::string methodName;
  std::optional<std::string> fileName;
  int32_t lineNumber = 0;

  bool operator==(const StackFrame&) const = default;

  // "cls.method(File.java:12)", "(Native Method)", "(Unknown Source)" or "(File.java)".
  std::string toString() const;
};

using StackTrace = std::vector<StackFrame>;

}  // namespace zelk::lang
