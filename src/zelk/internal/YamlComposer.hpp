#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The composer's bounds; the nesting one keeps the conversion's recursion
// shallow (the parser itself nests without a bound of its own).
inline constexpr size_t kMaxYamlNesting = 256;
inline constexpr int kMaxYamlCollectionAliases = 50;

// One node of a composed YAML document. An alias shares the node it names, so
// a document is a graph without cycles (the composer refuses cycles).
struct YamlNode {
  enum class Kind { Text, Sequence, Mapping };

  struct Child {
    std::shared_ptr<const YamlNode> node;
    bool viaAlias;
  };

  Kind kind = Kind::Text;
  std::string tag;
  std::string text;             // Text: the value
  bool isNull = false;          // Text: the YAML null
  size_t index = 0;             // byte index of the node's start
  int line = 0;                 // one-based
  int column = 0;               // one-based
  std::vector<Child> children;  // Sequence: the items; Mapping: key, value, key, value, ...
};

// Composes the first document of a YAML text into a node graph, with the
// library's parser underneath. Fails with a YamlSyntaxException for text the
// parser rejects and a YamlComposeException for recursive aliases, too many
// aliases of collections or nesting too deep. No value when the text holds no
// document. `text` must not start with a byte-order mark.
std::shared_ptr<const YamlNode> composeFirstDocument(std::string_view text);

}  // namespace zelk::internal
