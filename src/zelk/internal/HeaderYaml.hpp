#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json/Value.hpp"
#include "base/lang/Throwable.hpp"

namespace zelk::internal {

// A syntax error of the YAML reader: its problem text and, when the reader
// knows one, the position (zero-based character index, one-based line and column).
class YamlSyntaxException : public lang::RuntimeException {
 public:
  struct Position {
    size_t index;
    int line;
    int column;
  };

  // The message is the problem followed by its line and column, or "YAML
  // syntax error" when the reader names no problem.
  YamlSyntaxException(const std::string& problem, std::optional<Position> position);

  std::string problemText() const { return message().value_or(""); }
  const std::optional<Position>& position() const { return position_; }

 private:
  std::optional<Position> position_;
};

// A document the reader parsed but that has no safe JSON form: an alias inside
// the node it names, too many aliases of collections, nesting too deep, or
// aliases that expand too far.
ZELK_FAILURE_TYPE(YamlComposeException, lang::RuntimeException, "zelk.internal.YamlComposeException");

// Reads the first YAML document of a build header into a JSON value: every
// text node becomes a string (whatever its tag), the YAML null (plain "null",
// an empty value, or a node tagged !!null) becomes null, sequences become
// arrays, mappings objects, and a sequence tagged "!append" the object
// {"$zelkAppend": [...]}. Tags resolve as in the JSON schema of YAML 1.2, so
// "~", "true" and "42" stay texts. Each value's index is the byte index where
// its node starts. Gives no value when the text holds no document.
//
// A hostile header cannot exhaust the launcher: an alias of a node that is
// still open, more than kMaxCollectionAliases aliases of collections, nesting
// deeper than kMaxNesting and alias expansions beyond the limits below fail
// with a YamlComposeException that names the place.
struct HeaderYaml {
  // Below the YAML library's own recursion bound (about 500 levels).
  static constexpr size_t kMaxNesting = 256;
  static constexpr int kMaxCollectionAliases = 50;
  static constexpr size_t kMaxAliasedNodes = 100'000;
  static constexpr size_t kMaxAliasedTextBytes = 10 * 1024 * 1024;

  static std::optional<json::Value> readFirstDocument(std::string_view text);
  // The same, always through the YAML library (readFirstDocument reads the
  // commonest headers without it).
  static std::optional<json::Value> readWithParser(std::string_view text);
};

}  // namespace zelk::internal
