#include "zelk/internal/YamlComposer.hpp"

#include <yaml.h>

namespace zelk::internal {

namespace {

std::string describe(const std::string& problem, const std::optional<YamlSyntaxException::Position>& position) {
  std::string text = problem.empty() ? "YAML syntax error" : problem;
  if (position) text += " at line " + std::to_string(position->line) + ", column " + std::to_string(position->column);
  return text;
}

constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";

// The parser counts its marks in characters; a node's index is in bytes.
// Marks come in the text's order, so one pass over the text finds them all.
class ByteIndex {
 public:
  explicit ByteIndex(std::string_view text) : text_(text) {}

  size_t of(size_t characterIndex) {
    if (characterIndex < characters_) characters_ = bytes_ = 0;
    for (; characters_ < characterIndex && bytes_ < text_.size(); ++characters_) do
        ++bytes_;
      while (bytes_ < text_.size() && (static_cast<unsigned char>(text_[bytes_]) & 0xC0) == 0x80);
    return bytes_;
  }

 private:
  std::string_view text_;
  size_t characters_ = 0;
  size_t bytes_ = 0;
};

YamlSyntaxException::Position positionOf(const yaml_mark_t& mark, ByteIndex& index) {
  return {index.of(mark.index), static_cast<int>(mark.line) + 1, static_cast<int>(mark.column) + 1};
}

std::string at(const yaml_mark_t& mark) {
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

std::string textOf(const yaml_char_t* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// The parser and its current event, given back to the library on every path.
class EventParser {
 public:
  EventParser(std::string_view text, ByteIndex& index) : index_(index) {
    if (!yaml_parser_initialize(&parser_)) throw YamlSyntaxException("out of memory", std::nullopt);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~EventParser() {
    release();
    yaml_parser_delete(&parser_);
  }
  EventParser(const EventParser&) = delete;
  EventParser& operator=(const EventParser&) = delete;

  const yaml_event_t& next() {
    release();
    if (!yaml_parser_parse(&parser_, &event_)) {
      std::optional<YamlSyntaxException::Position> position;
      if (parser_.error != YAML_MEMORY_ERROR) position = positionOf(parser_.problem_mark, index_);
      throw YamlSyntaxException(parser_.problem ? parser_.problem : "", position);
    }
    held_ = true;
    return event_;
  }

 private:
  void release() {
    if (held_) yaml_event_delete(&event_);
    held_ = false;
  }

  ByteIndex& index_;
  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool held_ = false;
};

// Builds the node graph from the parser's events. The tags of nodes without
// one are "?" (a plain scalar or a collection) and "!" (a quoted scalar).
// A plain scalar without a tag that reads null, Null, NULL or ~, or is empty,
// is a null word; only "null" and the empty value are the null of the JSON
// schema, the other words stay texts.
class Composer {
 public:
  explicit Composer(ByteIndex& index) : index_(index) {}

  std::shared_ptr<YamlNode> root;

  // Takes one event of the first document; false once the document has ended.
  bool take(const yaml_event_t& event) {
    switch (event.type) {
      case YAML_SCALAR_EVENT: scalar(event); return true;
      case YAML_ALIAS_EVENT: alias(event); return true;
      case YAML_SEQUENCE_START_EVENT:
        open(YamlNode::Kind::Sequence, event.start_mark, event.data.sequence_start.tag,
             event.data.sequence_start.anchor);
        return true;
      case YAML_MAPPING_START_EVENT:
        open(YamlNode::Kind::Mapping, event.start_mark, event.data.mapping_start.tag, event.data.mapping_start.anchor);
        return true;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: close(); return true;
      case YAML_DOCUMENT_END_EVENT:
      case YAML_STREAM_END_EVENT: return false;
      default: return true;
    }
  }

 private:
  struct Anchored {
    std::shared_ptr<const YamlNode> node;
    // True from the start to the end of a collection; plain text is never open.
    bool open;
  };

  void scalar(const yaml_event_t& event) {
    const auto& data = event.data.scalar;
    std::string value(reinterpret_cast<const char*>(data.value), data.length);
    bool plainUntagged = !data.tag && data.style == YAML_PLAIN_SCALAR_STYLE;
    bool nullWord =
        plainUntagged && (value.empty() || value == "null" || value == "Null" || value == "NULL" || value == "~");
    std::string tag = data.tag ? textOf(data.tag) : plainUntagged ? "?" : "!";
    auto node = make(YamlNode::Kind::Text, event.start_mark, nullWord ? "" : tag);
    node->isNull = nullWord ? value.empty() || value == "null" : tag == kNullTag;
    node->text = std::move(value);
    add(std::move(node), data.anchor);
  }

  void alias(const yaml_event_t& event) {
    std::string name = textOf(event.data.alias.anchor);
    auto target = anchors_.find(name);
    if (target == anchors_.end())
      throw YamlSyntaxException("the referenced anchor is not defined", positionOf(event.start_mark, index_));
    if (target->second.open)
      throw YamlComposeException("Recursive alias *" + name + " at " + at(event.start_mark) +
                                 ": it names a node that contains it");
    if (target->second.node->kind != YamlNode::Kind::Text && ++collectionAliases_ > kMaxYamlCollectionAliases)
      throw YamlComposeException("Too many aliases of collections: more than " +
                                 std::to_string(kMaxYamlCollectionAliases) + ", the next at " + at(event.start_mark));
    attach(target->second.node, true);
  }

  std::shared_ptr<YamlNode> make(YamlNode::Kind kind, const yaml_mark_t& mark, std::string tag) {
    auto node = std::make_shared<YamlNode>();
    node->kind = kind;
    node->tag = std::move(tag);
    node->index = index_.of(mark.index);
    node->line = static_cast<int>(mark.line) + 1;
    node->column = static_cast<int>(mark.column) + 1;
    return node;
  }

  void add(std::shared_ptr<YamlNode> node, const yaml_char_t* anchor) {
    if (anchor) anchors_[textOf(anchor)] = {node, false};
    if (open_.empty()) {
      if (!root) root = std::move(node);
      return;
    }
    attach(std::move(node), false);
  }

  // An alias always stands inside a collection: at the top it would name an
  // anchor not yet defined, which is refused.
  void attach(std::shared_ptr<const YamlNode> node, bool viaAlias) {
    if (!open_.empty()) open_.back().node->children.push_back({std::move(node), viaAlias});
  }

  void open(YamlNode::Kind kind, const yaml_mark_t& mark, const yaml_char_t* tag, const yaml_char_t* anchor) {
    if (open_.size() >= kMaxYamlNesting)
      throw YamlComposeException("Nesting deeper than " + std::to_string(kMaxYamlNesting) + " levels at " + at(mark));
    auto node = make(kind, mark, tag ? textOf(tag) : "?");
    add(node, anchor);
    std::string name = textOf(anchor);
    if (anchor) anchors_[name].open = true;
    open_.push_back({std::move(node), std::move(name)});
  }

  void close() {
    if (open_.empty()) return;
    if (!open_.back().anchor.empty()) anchors_[open_.back().anchor].open = false;
    open_.pop_back();
  }

  struct Open {
    std::shared_ptr<YamlNode> node;
    std::string anchor;  // empty when it has none
  };

  ByteIndex& index_;
  std::vector<Open> open_;
  std::map<std::string, Anchored> anchors_;
  int collectionAliases_ = 0;
};

}  // namespace

std::shared_ptr<const YamlNode> composeFirstDocument(std::string_view text) {
  ByteIndex index(text);
  EventParser parser(text, index);
  Composer composer(index);
  while (composer.take(parser.next())) {
  }
  return composer.root;
}

YamlSyntaxException::YamlSyntaxException(const std::string& problem, std::optional<Position> position)
    : RuntimeException("zelk.internal.YamlSyntaxException", describe(problem, position), {}), position_(position) {}

}  // namespace zelk::internal
