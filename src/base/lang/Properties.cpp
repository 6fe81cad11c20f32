#include "base/lang/Properties.hpp"

#include <utility>
#include <vector>

#include "base/lang/Throwable.hpp"
#include "base/lang/Utf8.hpp"

namespace zelk::lang {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The logical lines: comments and blank lines dropped, continuations joined
// (the leading blanks of a continuation line dropped). Escapes stay as written.
std::vector<std::string> logicalLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool continuing = false;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    std::string_view natural = text.substr(i, end - i);
    i = end;
    // `end` stays on the terminator's first character, so "\r\n" is skipped as one break. Taken as
    // two, its "\n" would look like an empty line and end a continuation early.
    if (i < text.size() && text[i] == '\r') ++i;
    if (end < text.size() && text[end] == '\n') ++i;
    if (end < text.size() && text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;

    size_t start = 0;
    while (start < natural.size() && isBlank(natural[start])) ++start;
    natural.remove_prefix(start);
    // Within a continuation, "#" and "!" are ordinary text: "a=1\" followed by "#2" gives "a=1#2".
    if (!continuing && (natural.empty() || natural[0] == '#' || natural[0] == '!')) continue;

    size_t backslashes = 0;
    while (backslashes < natural.size() && natural[natural.size() - 1 - backslashes] == '\\') ++backslashes;
    // Pairs of backslashes are escaped backslashes, so only an odd count leaves one over to
    // continue the line: two end it, three continue it.
    bool continues = backslashes % 2 == 1;
    if (continues) natural.remove_suffix(1);
    line += natural;
    continuing = continues;
    if (!continuing) lines.push_back(std::exchange(line, {}));
  }
  if (continuing) lines.push_back(line);
  return lines;
}

char32_t hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<char32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<char32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<char32_t>(c - 'A' + 10);
  throw lang::IllegalArgumentException("Malformed \\uxxxx encoding.");
}

// Decodes the escapes of `raw` (ISO 8859-1) into UTF-8.
std::string unescape(std::string_view raw) {
  bool plainAscii = true;
  // Bytes from 0x80 up cannot be copied as they are: 0xE9 in ISO 8859-1 becomes the two bytes C3
  // A9 in UTF-8.
  for (char c : raw) plainAscii = plainAscii && c != '\\' && static_cast<unsigned char>(c) < 0x80;
  if (plainAscii) return std::string(raw);
  std::u32string chars;
  for (size_t i = 0; i < raw.size(); ++i) {
    char32_t c = static_cast<unsigned char>(raw[i]);
    if (c != '\\') {
      chars += c;
      continue;
    }
    if (i + 1 == raw.size()) break;  // the continuation mark of a text's last line
    char e = raw[++i];
    switch (e) {
      case 't': chars += U'\t'; break;
      case 'n': chars += U'\n'; break;
      case 'r': chars += U'\r'; break;
      case 'f': chars += U'\f'; break;
      case 'u': {
        // `i` is on the "u" here, so this counts the characters after it before the loop reads
        // four.
        if (raw.size() - i - 1 < 4) throw lang::IllegalArgumentException("Malformed \\uxxxx encoding.");
        char32_t unit = 0;
        for (int k = 1; k <= 4; ++k) unit = unit * 16 + hexDigit(raw[i + k]);
        chars += unit;
        i += 4;
        break;
      }
      default: chars += static_cast<unsigned char>(e);
    }
  }
  // \u escapes give UTF-16 units: join surrogate pairs, replace lone halves.
  std::string out;
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < chars.size() && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
      // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the increment consumes the
      // low half.
      lang::appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (chars[++i] - 0xDC00));
    } else {
      lang::appendUtf8(out, high || low ? U'\uFFFD' : c);
    }
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> readProperties(std::string_view text) {
  std::map<std::string, std::string> entries;
  for (const std::string& line : logicalLines(text)) {
    size_t keyEnd = 0;
    bool escaped = false;
    for (; keyEnd < line.size(); ++keyEnd) {
      char c = line[keyEnd];
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '=' || c == ':' || isBlank(c)) {
        break;
      }
    }
    size_t valueStart = keyEnd;
    while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
    if (valueStart < line.size() && (line[valueStart] == '=' || line[valueStart] == ':')) ++valueStart;
    while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
    entries[unescape(std::string_view(line).substr(0, keyEnd))] = unescape(std::string_view(line).substr(valueStart));
  }
  return entries;
}

}  // namespace zelk::lang
