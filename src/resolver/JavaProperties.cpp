/*
 * Turns properties text into a map in two passes. The first joins physical lines into logical
 * ones, dropping comments and blank lines; the second splits each logical line into key and value.
 * Escapes are resolved only after the split, because an escaped separator must still be
 * recognisable as part of the key.
 */
#include "resolver/JavaProperties.hpp"

#include <vector>

namespace resolver {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// Joins continued lines (an odd number of trailing backslashes) into logical lines.
std::vector<std::string> logicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  bool continuing = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // "\r\n" counts as a single line end; otherwise the "\n" would appear as an empty line and end
    // a continuation.
    size_t skip = (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    start = end + skip;
    size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    line = line.substr(first);
    // Within a continuation, a line starting with "#" or "!" is text, not a comment.
    if (!continuing && (line.empty() || line[0] == '#' || line[0] == '!')) {
      if (start > text.size()) break;
      continue;
    }
    size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
    // Backslashes pair up as escapes: two at the end stand for one literal backslash and end the
    // line, while one or three continue it.
    continuing = backslashes % 2 == 1;
    current += continuing ? line.substr(0, line.size() - 1) : line;
    if (!continuing) {
      lines.push_back(current);
      current.clear();
    }
    if (start > text.size()) break;
  }
  // Text that ends in a continuation backslash still yields what was gathered so far.
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    switch (c) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      case 'u':
        if (i + 4 < text.size() && text.substr(i + 1, 4).find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
          unsigned code = static_cast<unsigned>(std::stoul(text.substr(i + 1, 4), nullptr, 16));
          i += 4;
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
        }
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> parseJavaProperties(const std::string& text) {
  std::map<std::string, std::string> result;
  for (const std::string& line : logicalLines(text)) {
    size_t keyEnd = 0;
    while (keyEnd < line.size()) {
      char c = line[keyEnd];
      if (c == '\\') {
        // Skips the escaped character too, so "a\=b=c" splits at the second "=" into "a=b" and
        // "c". The step can pass the end of the line, hence the clamp after the loop.
        keyEnd += 2;
        continue;
      }
      if (c == '=' || c == ':' || isBlank(c)) break;
      ++keyEnd;
    }
    keyEnd = std::min(keyEnd, line.size());
    size_t valueStart = keyEnd;
    while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
    // Takes one separator at most, so "a==b" has the value "=b".
    if (valueStart < line.size() && (line[valueStart] == '=' || line[valueStart] == ':')) ++valueStart;
    while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
    result[unescape(line.substr(0, keyEnd))] = unescape(line.substr(valueStart));
  }
  return result;
}

}  // namespace resolver
