#include "zelk/internal/HeaderYaml.hpp"

#include <algorithm>
#include <array>

namespace zelk::internal {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kAppendTag = "!append";

// Turns the node graph into JSON values, following aliases, within the limits
// of HeaderYaml.
class Converter {
 public:
  json::Value convert(const YamlNode& node, size_t depth, bool viaAlias) {
    if (depth > kMaxYamlNesting)
      throw YamlComposeException("Nesting deeper than " + std::to_string(kMaxYamlNesting) + " levels at line " +
                                 std::to_string(node.line) + ", column " + std::to_string(node.column));
    if (viaAlias) charge(node);
    json::Value value;
    value.index = node.index;
    switch (node.kind) {
      case YamlNode::Kind::Text:
        if (node.isNull) return value;
        value.kind = json::Value::Kind::String;
        value.text = node.text;
        return value;
      case YamlNode::Kind::Sequence:
        value.kind = json::Value::Kind::Array;
        for (const YamlNode::Child& item : node.children)
          value.items.push_back(convert(*item.node, depth + 1, viaAlias || item.viaAlias));
        if (node.tag == kAppendTag) return appended(std::move(value));
        return value;
      case YamlNode::Kind::Mapping:
        value.kind = json::Value::Kind::Object;
        for (size_t i = 0; i + 1 < node.children.size(); i += 2) {
          const YamlNode::Child& key = node.children[i];
          const YamlNode::Child& member = node.children[i + 1];
          if (viaAlias || key.viaAlias) charge(*key.node);
          value.keys.push_back(memberName(*key.node));
          value.items.push_back(convert(*member.node, depth + 1, viaAlias || member.viaAlias));
        }
        return value;
    }
    return value;
  }

 private:
  static json::Value appended(json::Value array) {
    json::Value object;
    object.kind = json::Value::Kind::Object;
    object.index = array.index;
    object.keys.push_back("$zelkAppend");
    object.items.push_back(std::move(array));
    return object;
  }

  // A key that is a collection is named by its kind and place.
  static std::string memberName(const YamlNode& key) {
    if (key.kind == YamlNode::Kind::Text) return key.text;
    return std::string(key.kind == YamlNode::Kind::Sequence ? "<sequence" : "<mapping") + " at line " +
           std::to_string(key.line) + ", column " + std::to_string(key.column) + ">";
  }

  void charge(const YamlNode& node) {
    aliasedNodes_ += 1;
    aliasedTextBytes_ += node.text.size();
    if (aliasedNodes_ > HeaderYaml::kMaxAliasedNodes || aliasedTextBytes_ > HeaderYaml::kMaxAliasedTextBytes)
      throw YamlComposeException("Aliases expand to more than " + std::to_string(HeaderYaml::kMaxAliasedNodes) +
                                 " nodes or " + std::to_string(HeaderYaml::kMaxAliasedTextBytes) + " bytes of text");
  }

  size_t aliasedNodes_ = 0;
  size_t aliasedTextBytes_ = 0;
};

// A table, as long headers test every character.
constexpr std::array<bool, 256> kPlainWordChars = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c)
    plain[static_cast<size_t>(c)] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '/';
  return plain;
}();

bool isPlainWordChar(char c) { return kPlainWordChars[static_cast<unsigned char>(c)]; }

// The length of a word of `line` from `start` whose first character is a plain
// word character and whose others are too or are one of `more`; 0 if none.
size_t wordAt(std::string_view line, size_t start, std::string_view more) {
  size_t end = start;
  while (end < line.size() && (isPlainWordChar(line[end]) || (end > start && more.find(line[end]) != more.npos))) ++end;
  return end - start;
}

// The line of `text` that starts at `start`, without its line break.
std::string_view lineAt(std::string_view text, size_t start) {
  return text.substr(start, std::min(text.find('\n', start), text.size()) - start);
}

// A plain word that ends its line at `start`: not empty, not a null word, not
// ending with a colon.
bool isPlainValue(std::string_view line, size_t start) {
  size_t length = wordAt(line, start, "-:@+=,");
  if (length == 0 || start + length != line.size() || line.back() == ':') return false;
  std::string_view value = line.substr(start);
  return value != "null" && value != "Null" && value != "NULL";
}

json::Value textAt(std::string_view text, size_t index) {
  json::Value value;
  value.kind = json::Value::Kind::String;
  value.index = index;
  value.text = text;
  return value;
}

// The list of plain words whose first item line starts at `lineStart`: lines
// of one indent, each "- " and a word. Moves `lineStart` past its last line;
// no value when no item line follows or one does not fit.
std::optional<json::Value> plainListAt(std::string_view text, size_t& lineStart) {
  json::Value list;
  list.kind = json::Value::Kind::Array;
  size_t indent = std::string_view::npos;
  while (lineStart < text.size()) {
    std::string_view line = lineAt(text, lineStart);
    size_t dash = line.find_first_not_of(' ');
    if (dash == std::string_view::npos || !line.substr(dash).starts_with("- ")) break;
    if (indent != std::string_view::npos && dash != indent) return std::nullopt;
    if (indent == std::string_view::npos) list.index = lineStart + dash;
    indent = dash;
    if (!isPlainValue(line, dash + 2)) return std::nullopt;
    list.items.push_back(textAt(line.substr(dash + 2), lineStart + dash + 2));
    lineStart += line.size() + 1;
  }
  if (list.items.empty()) return std::nullopt;
  return list;
}

// Most headers are a few "key: value" lines of plain words, such as
// "zelk-jvm-version: temurin:17", and lists of plain words under a "key:"
// line, each item on a line of its own. Those are read here directly, much
// faster than the YAML library reads them; the result is the one the
// library's route gives (the tests and the header fuzz target compare the
// two). Anything else, including a null word, an empty value, a value with a
// blank, a comment or a character outside ASCII, gives no value and goes the
// library's route.
std::optional<json::Value> plainKeyValueLines(std::string_view text) {
  if (text.empty()) return std::nullopt;
  json::Value object;
  object.kind = json::Value::Kind::Object;
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::string_view line = lineAt(text, lineStart);
    size_t keyLength = line.starts_with('.') || line.starts_with('/') ? 0 : wordAt(line, 0, "-");
    // The library refuses a key longer than YAML's bound for keys without an indicator.
    if (keyLength == 0 || keyLength > 1024 || keyLength == line.size() || line[keyLength] != ':') return std::nullopt;
    if (object.keys.empty()) object.index = lineStart;
    object.keys.emplace_back(line.substr(0, keyLength));
    if (keyLength + 1 == line.size()) {
      lineStart += line.size() + 1;
      std::optional<json::Value> list = plainListAt(text, lineStart);
      if (!list) return std::nullopt;
      object.items.push_back(std::move(*list));
      continue;
    }
    if (line[keyLength + 1] != ' ') return std::nullopt;
    size_t valueStart = keyLength + 1;
    while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
    if (!isPlainValue(line, valueStart)) return std::nullopt;
    object.items.push_back(textAt(line.substr(valueStart), lineStart + valueStart));
    lineStart += line.size() + 1;
  }
  return object;
}

}  // namespace

std::optional<json::Value> HeaderYaml::readFirstDocument(std::string_view text) {
  if (std::optional<json::Value> plain = plainKeyValueLines(text)) return plain;
  return readWithParser(text);
}

std::optional<json::Value> HeaderYaml::readWithParser(std::string_view text) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  std::shared_ptr<const YamlNode> root = composeFirstDocument(text);
  if (!root) return std::nullopt;
  return Converter().convert(*root, 0, false);
}

}  // namespace zelk::internal
