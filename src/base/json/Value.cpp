/*
 * Turns JSON text into a tree of Value nodes and looks up members in that tree. parse runs a
 * recursive descent over one cursor, p_, which the reading methods share and move forward; value
 * picks the reader by the first character, and object and array call value again for their
 * members. A failure is thrown as a ParseException at the cursor's byte offset, so where p_ stands
 * when fail is called decides the reported index. Numbers stay as text here, and repeated keys are
 * all kept.
 */
#include "base/json/Value.hpp"

#include <cstring>

#include "base/json/Errors.hpp"
#include "base/json/PlainRun.hpp"
#include "base/lang/Utf8.hpp"

namespace zelk::json {

// keys[i] belongs to items[i]. For {"a":1,"a":2} this returns the node of 1, while findLast
// returns that of 2. The pointer goes into items, so it lasts only while the node is alive and its
// items unchanged.
const Value* Value::find(std::string_view key) const {
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

const Value* Value::findLast(std::string_view key) const {
  // The test decrements after comparing, so the body sees size-1 down to 0 and an empty list ends
  // at once without the unsigned index wrapping.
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
  return "value";
}

namespace {

// A strict RFC 8259 reader. The JSON libraries at hand report neither where a
// value starts nor a repeated key, and the daemon's output lines pass through
// here at the rate the engine prints, so it is written for both: one pass,
// long runs of plain text copied at once.
class Parser {
 public:
  explicit Parser(std::string_view text) : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}

  Value document() {
    Value v;
    skipBlanks();
    // An empty or all-blank text fails in here with "unexpected end of input", as value finds no
    // first character.
    value(v, 0);
    skipBlanks();
    if (p_ != end_) fail("unexpected character after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& problem) const {
    throw ParseException(problem + " at index " + std::to_string(p_ - begin_));
  }
  [[noreturn]] void unexpected() const {
    if (p_ == end_) fail("unexpected end of input");
    // Unsigned, so that a byte from 0x80 up is reported by its number and not as a negative char.
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c >= 0x20 && c < 0x7f) fail(std::string("unexpected character '") + static_cast<char>(c) + "'");
    fail("unexpected byte " + std::to_string(c));
  }

  void skipBlanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void expect(char c) {
    if (p_ == end_ || *p_ != c) unexpected();
    ++p_;
  }

  void value(Value& v, size_t depth) {
    // Callers skip blanks first, so index is the offset of the value's own first character: in "[
    // 7]" the 7 gets index 2.
    v.index = static_cast<size_t>(p_ - begin_);
    if (p_ == end_) unexpected();
    switch (*p_) {
      case '{': return object(v, depth);
      case '[': return array(v, depth);
      case '"': v.kind = Value::Kind::String; return string(v.text);
      case 't': return literal(v, "true", Value::Kind::Boolean, true);
      case 'f': return literal(v, "false", Value::Kind::Boolean, false);
      case 'n': return literal(v, "null", Value::Kind::Null, false);
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return number(v);
        unexpected();
    }
  }

  void literal(Value& v, std::string_view word, Value::Kind kind, bool boolean) {
    // The length is compared first so that memcmp stays within the text. The cursor has not moved
    // yet, so "trux" is reported at its 't'.
    if (static_cast<size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) unexpected();
    p_ += word.size();
    v.kind = kind;
    v.boolean = boolean;
  }

  void enter(size_t depth) {
    // The outermost container has depth 0, so kMaxDepth nested containers pass and one more fails.
    // This bounds the recursion and so the stack; scalars are not counted.
    if (depth >= kMaxDepth) fail("maximum nesting depth of " + std::to_string(kMaxDepth) + " exceeded");
  }

  void object(Value& v, size_t depth) {
    enter(depth);
    v.kind = Value::Kind::Object;
    members('}', [&] {
      if (p_ == end_ || *p_ != '"') unexpected();
      v.keys.emplace_back();
      string(v.keys.back());
      skipBlanks();
      expect(':');
      skipBlanks();
      v.items.emplace_back();
      // The reference stays valid during the recursion because the nested call grows only the new
      // node's lists, not those of v.
      value(v.items.back(), depth + 1);
    });
  }

  void array(Value& v, size_t depth) {
    enter(depth);
    v.kind = Value::Kind::Array;
    members(']', [&] {
      v.items.emplace_back();
      value(v.items.back(), depth + 1);
    });
  }

  // The comma-separated members of a container from its opening bracket up to
  // and including `close`; `member` reads one.
  template <class ReadMember>
  void members(char close, ReadMember&& member) {
    ++p_;
    skipBlanks();
    if (p_ != end_ && *p_ == close) {
      ++p_;
      return;
    }
    while (true) {
      // An empty container is accepted only before this loop. After a comma a member must follow,
      // so "[1,]" fails at the ']'.
      skipBlanks();
      member();
      skipBlanks();
      if (p_ != end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      expect(close);
      return;
    }
  }

  void number(Value& v) {
    const char* start = p_;
    auto digits = [&] {
      const char* first = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ != first;
    };
    if (*p_ == '-') ++p_;
    if (p_ != end_ && *p_ == '0') {
      // A leading zero ends the integer part: in "01" the number is "0", and the caller then
      // rejects the '1'.
      ++p_;
    } else if (!digits()) {
      unexpected();
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) unexpected();
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) unexpected();
    }
    v.kind = Value::Kind::Number;
    // Kept as written, so no digit is lost and no overflow can occur at this stage.
    v.text.assign(start, p_);
  }

  // Reads a string token into `out`, decoding escapes and checking UTF-8.
  void string(std::string& out) {
    ++p_;  // the opening quote
    while (true) {
      const char* run = p_;
      p_ += plainRun(p_, end_, 0x80);
      // Appends without clearing, so `out` must come in empty; callers pass the text of a new node
      // or a new key.
      out.append(run, p_);
      if (p_ == end_) fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c == '\\') {
        escape(out);
      } else if (c < 0x20) {
        fail("control character in string");
      } else {
        multiByte(out);
      }
    }
  }

  void escape(std::string& out) {
    ++p_;
    if (p_ == end_) fail("unterminated string");
    char c = *p_++;
    switch (c) {
      case '"': out += '"'; return;
      case '\\': out += '\\'; return;
      case '/': out += '/'; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'u': return unicodeEscape(out);
      // Steps back so that the index names the character after the backslash.
      default: --p_; fail("invalid escape");
    }
  }

  uint32_t hex4() {
    if (end_ - p_ < 4) fail("invalid \\u escape");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *p_;
      uint32_t d;
      if (c >= '0' && c <= '9')
        d = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<uint32_t>(c - 'A' + 10);
      else
        fail("invalid \\u escape");
      v = v * 16 + d;
      // Advances only after a valid digit, so a bad one is reported at its own place.
      ++p_;
    }
    return v;
  }

  void unicodeEscape(std::string& out) {
    uint32_t cp = hex4();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate must be followed by an escaped low one.
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail("unpaired surrogate in \\u escape");
      p_ += 2;
      uint32_t low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) fail("unpaired surrogate in \\u escape");
      // Each half carries 10 bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      fail("unpaired surrogate in \\u escape");
    }
    lang::appendUtf8(out, cp);
  }

  // One well-formed UTF-8 sequence of two to four bytes, copied as it stands.
  void multiByte(std::string& out) {
    size_t length = lang::utf8SequenceLength(std::string_view(p_, static_cast<size_t>(end_ - p_)));
    // Zero must fail here: the cursor would otherwise stand still and the loop in string would
    // never end.
    if (length == 0) fail("invalid UTF-8 in string");
    out.append(p_, length);
    p_ += length;
  }

  const char* p_;
  const char* begin_;
  const char* end_;
};

}  // namespace

// The parser only points into `text`, but keys and texts are copied into the tree, so the result
// may outlive it.
Value parse(std::string_view text) { return Parser(text).document(); }

}  // namespace zelk::json
