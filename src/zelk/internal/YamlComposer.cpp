/*
 * Runs yaml-cpp over a text and builds the nodes of its first document, or throws with the place
 * of the problem. The parser reports events in document order; a new node is recorded under its
 * anchor, if it has one, and then attached to the innermost open collection or kept as the root.
 * An alias shares the anchored node instead of copying it. Between events the handler keeps the
 * stack of open collections, the anchors seen, the last anchor name and a null whose spelling is
 * not settled yet.
 */
#include "zelk/internal/YamlComposer.hpp"

#include <sstream>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

namespace zelk::internal {

namespace {

std::string describe(const std::string& problem, const std::optional<YamlSyntaxException::Position>& position) {
  std::string text = problem.empty() ? "YAML syntax error" : problem;
  if (position)
    text += " at line " + std::to_string(position->line) + ", column " + std::to_string(position->column);
  return text;
}

constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";

std::string at(const YAML::Mark& mark) {
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

// Builds the node graph from the parser's events.
//
// The parser reports "null", "~", "Null", "NULL" and an empty value alike as a
// null event. Only "null" and the empty value are the null of the JSON schema,
// so the event's text is read back from the source at its position. An empty
// value carries the position of whatever follows it: when the next event with
// a position starts at the same index, the null was empty.
class Composer final : public YAML::EventHandler {
 public:
  explicit Composer(std::string_view text) : text_(text) {}

  std::shared_ptr<YamlNode> root;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // Must come before pendingNull_ is set below: compared with its own mark, the new node would
    // match and lose its word.
    settlePendingNull(mark);
    auto node = make(YamlNode::Kind::Text, mark, "");
    node->text = nullWordAt(mark);
    // For "a: ~" the text is "~" and isNull is false; for "a: null" the text is "null" and isNull
    // is true.
    node->isNull = node->text.empty() || node->text == "null";
    pendingNull_ = node;
    add(std::move(node), anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    settlePendingNull(mark);
    const Anchored& target = anchors_.at(anchor);
    // In "&a [*a]" the alias arrives while the list is still open. Attaching it would make the
    // list its own child, a cycle that shared_ptr could not free.
    if (target.open)
      throw YamlComposeException("Recursive alias *" + target.name + " at " + at(mark) +
                                 ": it names a node that contains it");
    // Aliases of plain text are not counted, since nested aliases of collections are what
    // multiplies the work of walking the result. Exactly kMaxYamlCollectionAliases of them pass;
    // the next one throws.
    if (target.node->kind != YamlNode::Kind::Text && ++collectionAliases_ > kMaxYamlCollectionAliases)
      throw YamlComposeException("Too many aliases of collections: more than " +
                                 std::to_string(kMaxYamlCollectionAliases) + ", the next at " + at(mark));
    attach(target.node, true);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    settlePendingNull(mark);
    auto node = make(YamlNode::Kind::Text, mark, tag);
    node->text = value;
    // Here the tag alone decides, whatever the text says.
    node->isNull = tag == kNullTag;
    add(std::move(node), anchor);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(YamlNode::Kind::Sequence, mark, tag, anchor);
  }
  // End events carry no mark, so a pending null stays pending across them until the next event
  // that has one.
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(YamlNode::Kind::Mapping, mark, tag, anchor);
  }
  void OnMapEnd() override { close(); }

  // The name comes in an event of its own, ahead of the node; add stores it for the recursive
  // alias message.
  void OnAnchor(const YAML::Mark&, const std::string& name) override { anchorName_ = name; }

 private:
  struct Anchored {
    std::shared_ptr<const YamlNode> node;
    std::string name;
    // True from the start to the end of a collection; plain text is never open.
    bool open;
  };

  std::shared_ptr<YamlNode> make(YamlNode::Kind kind, const YAML::Mark& mark, const std::string& tag) {
    auto node = std::make_shared<YamlNode>();
    node->kind = kind;
    node->tag = tag;
    node->index = mark.pos < 0 ? 0 : static_cast<size_t>(mark.pos);
    node->line = mark.line + 1;
    node->column = mark.column + 1;
    return node;
  }

  void add(std::shared_ptr<YamlNode> node, YAML::anchor_t anchor) {
    if (anchor != YAML::NullAnchor) anchors_[anchor] = {node, anchorName_, false};
    if (open_.empty()) {
      // At the top level the first node stays the root, and a later one is dropped.
      if (!root) root = std::move(node);
      return;
    }
    attach(std::move(node), false);
  }

  // An alias always stands inside a collection: at the top it would name an
  // anchor not yet defined, which the parser refuses.
  void attach(std::shared_ptr<const YamlNode> node, bool viaAlias) {
    if (!open_.empty()) open_.back().node->children.push_back({std::move(node), viaAlias});
  }

  void open(YamlNode::Kind kind, const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor) {
    settlePendingNull(mark);
    // Checked before the push, so kMaxYamlNesting collections may be open at once and one more
    // throws.
    if (open_.size() >= kMaxYamlNesting)
      throw YamlComposeException("Nesting deeper than " + std::to_string(kMaxYamlNesting) + " levels at " +
                                 at(mark));
    auto node = make(kind, mark, tag);
    // Added before it is pushed, so it attaches to its parent and not to itself. add records the
    // anchor as closed, so the mark as open has to follow.
    add(node, anchor);
    if (anchor != YAML::NullAnchor) anchors_[anchor].open = true;
    open_.push_back({std::move(node), anchor});
  }

  void close() {
    if (open_.empty()) return;
    if (open_.back().anchor != YAML::NullAnchor) anchors_[open_.back().anchor].open = false;
    open_.pop_back();
  }

  void settlePendingNull(const YAML::Mark& next) {
    // In "a:\n~: 1" the empty value of "a" carries index 3, where nullWordAt finds the "~" of the
    // next key. That key's event also starts at 3, so the borrowed word is cleared and the value
    // becomes null.
    if (pendingNull_ && next.pos >= 0 && static_cast<size_t>(next.pos) == pendingNull_->index) {
      pendingNull_->text.clear();
      pendingNull_->isNull = true;
    }
    pendingNull_.reset();
  }

  // The null word that starts at the mark, or the empty text.
  std::string nullWordAt(const YAML::Mark& mark) const {
    // An empty value at the very end of the text has nothing to read back.
    if (mark.pos < 0 || static_cast<size_t>(mark.pos) >= text_.size()) return "";
    std::string_view rest = text_.substr(static_cast<size_t>(mark.pos));
    for (std::string_view word : {"null", "Null", "NULL", "~"}) {
      if (!rest.starts_with(word)) continue;
      // The word must end here: "null," and "null" at the end of the text match, while "nullable"
      // does not.
      if (rest.size() == word.size() || std::string_view(" \t\r\n,]}:#").find(rest[word.size()]) != std::string_view::npos)
        return std::string(word);
    }
    return "";
  }

  struct Open {
    std::shared_ptr<YamlNode> node;
    YAML::anchor_t anchor;
  };

  // A view, so the text must outlive the composer.
  std::string_view text_;
  std::vector<Open> open_;
  std::map<YAML::anchor_t, Anchored> anchors_;
  std::string anchorName_;
  int collectionAliases_ = 0;
  std::shared_ptr<YamlNode> pendingNull_;
};

}  // namespace

std::shared_ptr<const YamlNode> composeFirstDocument(std::string_view text) {
  std::istringstream in{std::string(text)};
  Composer composer(text);
  try {
    YAML::Parser parser(in);
    // Called once, so later documents are not composed; a text without any document gives a null
    // pointer.
    if (!parser.HandleNextDocument(composer)) return nullptr;
  } catch (const YAML::DeepRecursion& e) {
    // DeepRecursion derives from YAML::Exception, so its handler has to come first.
    throw YamlComposeException("Nesting too deep at " + at(e.mark));
  } catch (const YAML::Exception& e) {
    std::optional<YamlSyntaxException::Position> position;
    // Some errors carry no mark; the exception then has no position, and its message names no line
    // or column.
    if (!e.mark.is_null() && e.mark.pos >= 0)
      position = YamlSyntaxException::Position{static_cast<size_t>(e.mark.pos), e.mark.line + 1, e.mark.column + 1};
    throw YamlSyntaxException(e.msg, position);
  }
  return composer.root;
}

YamlSyntaxException::YamlSyntaxException(const std::string& problem, std::optional<Position> position)
    : RuntimeException("zelk.internal.YamlSyntaxException", describe(problem, position), {}), position_(position) {}

}  // namespace zelk::internal
