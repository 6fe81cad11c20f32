#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelk::api::internal {

// Splits a text into arguments as a shell splits a command line, with only
// separators (space, tab), quotes (' and ") and backslash escapes; no other
// character means anything.
struct ParseArgs {
  // Fails with an IllegalArgumentException "Failed to parse shell args:
  // Position <line>:<column>, found <rest>" for an unclosed quote or a final
  // backslash; line and column count UTF-16 code units, as the engine does.
  static std::vector<std::string> parseShellArgs(std::string_view text);
};

}  // namespace zelk::api::internal
