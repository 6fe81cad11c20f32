/*
 * Turns JSON text into a tree of Value nodes, each carrying the offset where its token starts, and
 * looks members up by key. parse() feeds the text to nlohmann's SAX parser, whose events drive a
 * TreeBuilder: a value goes into the innermost open container, or becomes the result when none is
 * open. The handler's cursor has to advance in step with the events, since every recorded index is
 * read from it. An event that returns false ends the parse, which then surfaces as a
 * ParseException.
 */
#include "json/Value.hpp"

#include <nlohmann/json.hpp>

#include "json/Errors.hpp"

namespace zelk::json {

// Relies on keys[i] belonging to items[i]. Duplicate keys stay in the tree, so this yields the
// first of them and findLast the last; an absent key gives null.
const Value* Value::find(std::string_view key) const {
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

const Value* Value::findLast(std::string_view key) const {
  // The test runs before the decrement, so the body sees size-1 down to 0, and an empty list never
  // enters it despite the unsigned index.
  for (size_t i = keys.size(); i-- > 0;)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

const char* kindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Boolean: return "boolean";
    case Value::Kind::Number: return "number";
    case Value::Kind::String: return "string";
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "dictionary";
  }
  // Reached only by a kind outside the enumerators.
  return "value";
}

namespace {

// nlohmann's parser validates and decodes; this handler builds the tree. The
// library reports no positions, so the handler follows along in the raw text:
// every event's token starts at the first character after the previous token
// that is neither blank nor a separator.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TreeBuilder(std::string_view text) : text_(text) {}

  Value result;

  bool null() override { return scalar(Value::Kind::Null, 4); }
  bool boolean(bool v) override {
    // The length is that of the literal, "true" or "false", which moves the cursor just past it.
    Value& value = push(Value::Kind::Boolean, v ? 4 : 5);
    value.boolean = v;
    return finish();
  }
  bool number_integer(number_integer_t) override { return number(); }
  bool number_unsigned(number_unsigned_t) override { return number(); }
  bool number_float(number_float_t, const string_t&) override { return number(); }
  bool string(string_t& s) override {
    size_t start = tokenStart();
    // The end is found in the raw text because the decoded string can be shorter: an escape such
    // as \n is two characters there and one here.
    cursor_ = stringEnd(start);
    place(Value::Kind::String, start).text = std::move(s);
    return finish();
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Value::Kind::Object); }
  bool start_array(std::size_t) override { return open(Value::Kind::Array); }
  bool end_object() override { return close('}'); }
  bool end_array() override { return close(']'); }
  bool key(string_t& k) override {
    size_t start = tokenStart();
    cursor_ = stringEnd(start);
    // Only the key is stored now; the value event that follows appends to items, which keeps the
    // two lists paired by position.
    stack_.back()->keys.push_back(std::move(k));
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (auto close = what.find("] "); what.starts_with("[json.") && close != std::string::npos)
      what = what.substr(close + 2);
    // The library counts the characters read, so the offending one is at position - 1; position 5
    // is reported as index 4, and 0 stays 0 instead of wrapping around.
    error_ = what + " at index " + std::to_string(position == 0 ? 0 : position - 1);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  size_t tokenStart() {
    while (cursor_ < text_.size()) {
      char c = text_[cursor_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':')
        ++cursor_;
      else
        break;
    }
    return cursor_;
  }
  // Returns the offset just past the closing quote. A backslash skips two characters, so an
  // escaped quote does not end the string: for "a\"b" at 0 the scan visits 1, 2, 4 and 5, and
  // returns 6.
  size_t stringEnd(size_t start) const {
    size_t i = start + 1;
    while (i < text_.size() && text_[i] != '"') i += text_[i] == '\\' ? 2 : 1;
    return i + 1;
  }
  Value& place(Value::Kind kind, size_t start) {
    Value* target;
    if (stack_.empty()) {
      target = &result;
    } else {
      Value& parent = *stack_.back();
      // This may reallocate the parent's items, which is harmless to the stack: earlier siblings
      // are already closed, so no pointer to them remains there.
      parent.items.emplace_back();
      target = &parent.items.back();
    }
    target->kind = kind;
    target->index = start;
    return *target;
  }
  Value& push(Value::Kind kind, size_t length) {
    size_t start = tokenStart();
    cursor_ = start + length;
    return place(kind, start);
  }
  bool scalar(Value::Kind kind, size_t length) {
    push(kind, length);
    return finish();
  }
  // Keeps the number as its source text, so no digits are lost to a conversion. The parser has
  // already validated the token, so collecting number characters is enough to find its end.
  bool number() {
    size_t start = tokenStart();
    size_t end = start;
    while (end < text_.size() && std::string_view("+-0123456789.eE").find(text_[end]) != std::string_view::npos)
      ++end;
    cursor_ = end;
    place(Value::Kind::Number, start).text = std::string(text_.substr(start, end - start));
    return finish();
  }
  bool open(Value::Kind kind) {
    // Checked before pushing, so kMaxDepth containers may be open at once and the next one fails.
    // Returning false raises no parse_error event, hence the message is set here.
    if (stack_.size() >= kMaxDepth) {
      error_ = "maximum nesting depth of " + std::to_string(kMaxDepth) + " exceeded at index " +
               std::to_string(tokenStart());
      return false;
    }
    Value& v = push(kind, 1);
    stack_.push_back(&v);
    return true;
  }
  bool close(char c) {
    while (cursor_ < text_.size() && text_[cursor_] != c) ++cursor_;
    // Steps over the bracket, so that the next token is not sought from inside the closed
    // container.
    ++cursor_;
    stack_.pop_back();
    return true;
  }
  bool finish() { return true; }

  std::string_view text_;
  size_t cursor_ = 0;
  std::vector<Value*> stack_;  // open containers; children live in their parent's items
  std::string error_;
};

}  // namespace

Value parse(std::string_view text) {
  TreeBuilder builder(text);
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  if (!ok) {
    // The fallback text covers a handler that stopped without recording an error, as binary()
    // does.
    throw ParseException(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  }
  // The result is a member, not a local variable, so without the explicit move the whole tree
  // would be copied.
  return std::move(builder.result);
}

}  // namespace zelk::json
