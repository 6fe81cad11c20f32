/*
 * Splits a command text into arguments in one pass from left to right. Splitter holds a byte
 * cursor that its methods move forward: parser skips separators and collects arguments, and each
 * argument is glued together from quoted and unquoted parts. Errors leave through fail, which
 * turns the byte offset into a line and column.
 */
#include "zelk/api/internal/ParseArgs.hpp"

#include "base/lang/Throwable.hpp"

namespace zelk::api::internal {

namespace {

// The number of UTF-16 code units that a UTF-8 byte starts: two for a
// character outside the Basic Multilingual Plane, none for a continuation byte.
size_t codeUnits(unsigned char byte) {
  if ((byte & 0xC0) == 0x80) return 0;
  if ((byte & 0xF8) == 0xF0) return 2;
  return 1;
}

// "Position L:C" of byte offset `at`; "\r\n", "\n\r", "\n" and "\r" each end a line.
std::string position(std::string_view text, size_t at) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < at; ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      char other = c == '\n' ? '\r' : '\n';
      // A two-character line end counts once, so the second character is skipped. For "a", a line
      // feed and "b'c", the end of the text is 2:4.
      if (i + 1 < at && text[i + 1] == other) ++i;
      ++line;
      column = 1;
    } else {
      column += codeUnits(static_cast<unsigned char>(c));
    }
  }
  return "Position " + std::to_string(line) + ":" + std::to_string(column);
}

// Keeps only a view, so the text must outlive the splitter.
class Splitter {
 public:
  explicit Splitter(std::string_view text) : text_(text) {}

  std::vector<std::string> parser() {
    std::vector<std::string> args;
    whitespace();
    while (!atEnd()) {
      args.push_back(arg());
      whitespace();
    }
    return args;
  }

 private:
  bool atEnd() const { return p_ == text_.size(); }
  static bool isSeparator(char c) { return c == ' ' || c == '\t'; }

  void whitespace() {
    while (!atEnd() && isSeparator(text_[p_])) ++p_;
  }

  // Parts that touch form one argument: a'b c'"d" gives "ab cd", and '' alone gives an empty
  // argument. Every part consumes at least one character, so the loop ends.
  std::string arg() {
    std::string value;
    while (!atEnd() && !isSeparator(text_[p_])) value += argPart();
    return value;
  }

  std::string argPart() {
    if (text_[p_] == '\'') return singleQuoted();
    if (text_[p_] == '"') return doubleQuoted();
    return unquoted();
  }

  // A backslash is an ordinary character here, so a single quote cannot occur inside.
  std::string singleQuoted() {
    size_t close = text_.find('\'', p_ + 1);
    if (close == std::string_view::npos) fail(text_.size());
    std::string value(text_.substr(p_ + 1, close - p_ - 1));
    p_ = close + 1;
    return value;
  }

  std::string doubleQuoted() {
    std::string value;
    ++p_;
    while (true) {
      if (atEnd()) fail(p_);
      char c = text_[p_];
      if (c == '"') {
        ++p_;
        return value;
      }
      if (c == '\\') {
        char escaped = escape();
        // Between double quotes a backslash vanishes only before a double quote or another
        // backslash; before anything else both characters stay, while unquoted text drops the
        // backslash.
        if (escaped != '"' && escaped != '\\') value += '\\';
        value += escaped;
      } else {
        value += c;
        ++p_;
      }
    }
  }

  std::string unquoted() {
    std::string value;
    while (!atEnd()) {
      char c = text_[p_];
      if (isSeparator(c) || c == '\'' || c == '"') break;
      if (c == '\\') {
        value += escape();
      } else {
        value += c;
        ++p_;
      }
    }
    return value;
  }

  // A backslash and the character after it, which is returned.
  char escape() {
    // Expects the cursor on a backslash. The check must come before the cursor moves, as there is
    // no character to return after a final backslash.
    if (p_ + 1 == text_.size()) fail(p_);
    p_ += 2;
    return text_[p_ - 1];
  }

  // Called with either the end of the text or the position of a final backslash, so these two
  // forms of "found" suffice.
  [[noreturn]] void fail(size_t at) const {
    std::string found = at == text_.size() ? "\"\"" : "\"\\\\\"";
    throw lang::IllegalArgumentException("Failed to parse shell args: " + position(text_, at) + ", found " + found);
  }

  std::string_view text_;
  size_t p_ = 0;
};

}  // namespace

std::vector<std::string> ParseArgs::parseShellArgs(std::string_view text) { return Splitter(text).parser(); }

}  // namespace zelk::api::internal
