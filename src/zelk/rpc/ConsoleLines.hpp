#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk::rpc {

// A console line in the exact compact form the daemon writes for most of its
// output, {"$type":"Stdout","msg":{"$type":"Print","s":"..."}} (or Stderr),
// whose text holds ASCII from the blank on and the short escapes only. Such
// lines are the bulk of a run's traffic; anything else (other spacing, other
// keys, non-ASCII text, \u escapes, malformed input) is left to the JSON
// reader, which gives the same result or the proper error.
enum class ConsoleStream { Stdout, Stderr };

// For such a line: its text into `text` (its storage reused), and the
// stream it is for. For any other line: none, and `text` holds anything.
std::optional<ConsoleStream> readCanonicalConsoleLine(std::string_view line, std::string& text);

}  // namespace zelk::rpc
