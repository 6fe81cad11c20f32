#include "zelk/rpc/ConsoleLines.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace zelk::rpc {

namespace {

constexpr std::string_view kStdout = R"({"$type":"Stdout","msg":{"$type":"Print","s":")";
constexpr std::string_view kStderr = R"({"$type":"Stderr","msg":{"$type":"Print","s":")";
constexpr std::string_view kEnd = R"("}})";

// Bytes that a text may hold as they are: printable ASCII but '"' and '\'.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

int shortEscape(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return -1;
  }
}

// Whether any of the eight bytes of `w` is not plain, all at once.
bool anyNotPlain(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto hasZero = [](uint64_t v) { return (v - ones) & ~v & highs; };
  uint64_t control = (w - 0x20 * ones) & ~w & highs;  // a byte below 0x20 (or, with the next test, above 0x7F)
  return ((w & highs) | control | hasZero(w ^ ('"' * ones)) | hasZero(w ^ ('\\' * ones)) | hasZero(w ^ (0x7F * ones))) != 0;
}

// The index of the first byte from `from` on that is not plain.
size_t plainRun(std::string_view text, size_t from) {
  while (from + 8 <= text.size()) {
    uint64_t w;
    std::memcpy(&w, text.data() + from, 8);
    if (anyNotPlain(w)) break;
    from += 8;
  }
  while (from < text.size() && kPlain[static_cast<unsigned char>(text[from])]) ++from;
  return from;
}

// The index of the closing quote of a JSON string that holds nothing but
// plain bytes and short escapes; none for any other text.
std::optional<size_t> closingQuote(std::string_view text, bool& escaped) {
  for (size_t i = plainRun(text, 0); i < text.size(); i = plainRun(text, i + 2)) {
    if (text[i] == '"') return i;
    if (text[i] != '\\' || i + 1 >= text.size() || shortEscape(text[i + 1]) < 0) return std::nullopt;
    escaped = true;
  }
  return std::nullopt;
}

// Resolves the escapes of a checked text where it stands; returns its new length.
size_t unescapeInPlace(char* text, size_t size) {
  size_t out = 0, in = 0;
  while (in < size) {
    const void* found = std::memchr(text + in, '\\', size - in);
    size_t run = (found ? static_cast<const char*>(found) - text : static_cast<std::ptrdiff_t>(size)) - in;
    std::memmove(text + out, text + in, run);
    out += run;
    in += run;
    if (in < size) {
      text[out++] = static_cast<char>(shortEscape(text[in + 1]));
      in += 2;
    }
  }
  return out;
}

}  // namespace

std::optional<ConsoleLine> readCanonicalConsoleLine(std::string& line) {
  bool toStderr = line.starts_with(kStderr);
  if (!toStderr && !line.starts_with(kStdout)) return std::nullopt;
  const std::string_view rest = std::string_view(line).substr(kStdout.size());
  bool escaped = false;
  std::optional<size_t> quote = closingQuote(rest, escaped);
  if (!quote || rest.substr(*quote) != kEnd) return std::nullopt;
  // The line is ours from here on: the text takes its storage.
  size_t size = escaped ? unescapeInPlace(line.data() + kStdout.size(), *quote) : *quote;
  line.resize(kStdout.size() + size);
  line.erase(0, kStdout.size());
  return ConsoleLine{toStderr, std::move(line)};
}

}  // namespace zelk::rpc
