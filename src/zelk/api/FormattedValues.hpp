#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace zelk::api {

// An immutable sequence of bytes.
struct ByteString {
  std::string bytes;
  bool operator==(const ByteString&) const = default;
};

// A compiled pattern with the text it was compiled from. Options given apart
// from the text are not part of it; a leading inline group such as "(?i)" is
// part of the text and is honoured for the flags std::regex knows (i, m).
struct Regex {
  std::string source;
  std::regex compiled;

  static Regex compile(const std::string& source, std::regex::flag_type options = std::regex::ECMAScript);
  bool matches(const std::string& text) const { return std::regex_match(text, compiled); }
};

// The outcome of a finished subprocess: its command, exit code and output in
// arrival order, each chunk from standard output or standard error.
struct CommandResult {
  struct Chunk {
    bool isErr = false;
    ByteString bytes;
    bool operator==(const Chunk&) const = default;
  };
  std::vector<std::string> command;
  int32_t exitCode = 0;
  std::vector<Chunk> chunks;
  bool operator==(const CommandResult&) const = default;
};

}  // namespace zelk::api
