#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::internal {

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
  std::string text;     // Text: the value
  bool isNull = false;  // Text: the YAML null
  size_t index = 0;     // byte index of the node's start
  int line = 0;         // one-based
  int column = 0;       // one-based
  std::vector<Child> children;  // Sequence: the items; Mapping: key, value, key, value, ...
};

// Composes the first document of a YAML text into a node graph, with the
// library's parser underneath. Fails with a YamlSyntaxException for text the
// parser rejects and a YamlComposeException for recursive aliases, too many
// aliases of collections or nesting too deep. No value when the text holds no
// document. `text` must not start with a byte-order mark.
std::shared_ptr<const YamlNode> composeFirstDocument(std::string_view text);

}  // namespace zelk::internal
