#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk::rpc {

// A console line in the exact compact form the daemon writes for most of its
// output, {"$type":"Stdout","msg":{"$type":"Print","s":"..."}} (or Stderr),
// whose text holds printable ASCII and the short escapes only. Such lines are
// the bulk of a run's traffic; anything else (other spacing, other keys,
// non-ASCII text, \u escapes, malformed input) is left to the JSON reader,
// which gives the same result or the proper error.
struct ConsoleLine {
  bool toStderr;
  std::string text;
};

// The stream and text of such a line, taking the line's storage; none, with
// the line left as it was, for any other line.
std::optional<ConsoleLine> readCanonicalConsoleLine(std::string& line);

}  // namespace zelk::rpc
