#pragma once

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

// For such a line: true, with its stream in `stream` and its text in `text`
// (its storage reused). For any other line: false, and both hold anything.
bool readCanonicalConsoleLine(std::string_view line, ConsoleStream& stream, std::string& text);

}  // namespace zelk::rpc
