#include "zelk/rpc/ConsoleLines.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace zelk::rpc {

namespace {

constexpr std::string_view kStdout = R"({"$type":"Stdout","msg":{"$type":"Print","s":")";
constexpr std::string_view kEnd = R"("}})";
// Where "Stdout" and "Stderr" differ within the prefix.
constexpr size_t kStreamAt = std::string_view(R"({"$type":"Std)").size();
constexpr size_t kStreamEnd = kStreamAt + 3;

// The byte that a short escape stands for, by the letter after the
// backslash; -1 for a letter that makes no short escape.
constexpr std::array<int, 256> kShortEscapes = [] {
  std::array<int, 256> escapes{};
  escapes.fill(-1);
  for (auto [letter, byte] :
       {std::pair{'"', '"'}, {'\\', '\\'}, {'/', '/'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}})
    escapes[static_cast<unsigned char>(letter)] = byte;
  return escapes;
}();

int shortEscape(char letter) { return kShortEscapes[static_cast<unsigned char>(letter)]; }

// Plain bytes stand in a text as they are: ASCII from the blank on, but '"'
// and '\'.
bool isPlain(signed char c) { return c >= 0x20 && c != '"' && c != '\\'; }

// Sixteen bytes at once, through the compiler's vector extension (plain SSE2
// on x86-64): console texts are long runs of plain bytes. As signed bytes,
// everything outside ASCII is below the blank.
using Block = signed char __attribute__((vector_size(16)));

// The sixteen bytes at `p`, each all ones where the byte is plain. Flipping
// bit 1 turns '"' into the blank and keeps the control bytes below it, so one
// comparison rules out both.
Block plain(const char* p) {
  Block b;
  std::memcpy(&b, p, sizeof b);
  return ((b ^ 2) > 0x20) & ~(b == '\\');
}

bool allSet(Block mask) {
  uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] & halves[1]) == ~uint64_t{0};
}

// The index of the first byte clear in a mask that has one.
size_t firstClear(Block mask) {
  uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return ~halves[0] ? static_cast<size_t>(__builtin_ctzll(~halves[0])) / 8
                    : 8 + static_cast<size_t>(__builtin_ctzll(~halves[1])) / 8;
}

// The index of the first byte from `from` on that is not plain.
size_t plainRun(std::string_view text, size_t from) {
  const char* p = text.data();
  for (; from + 32 <= text.size(); from += 32) {
    Block first = plain(p + from), second = plain(p + from + 16);
    if (!allSet(first & second)) return from + (allSet(first) ? 16 + firstClear(second) : firstClear(first));
  }
  if (from + 16 <= text.size()) {
    Block block = plain(p + from);
    if (!allSet(block)) return from + firstClear(block);
    from += 16;
  }
  while (from < text.size() && isPlain(static_cast<signed char>(text[from]))) ++from;
  return from;
}

// The index of the closing quote of a JSON string that holds nothing but
// plain bytes and short escapes, and that of its first escape (the quote's
// when it has none); none for any other text.
std::optional<size_t> closingQuote(std::string_view text, size_t& firstEscape) {
  firstEscape = std::string_view::npos;
  for (size_t i = plainRun(text, 0); i < text.size(); i = plainRun(text, i + 2)) {
    if (text[i] == '"') {
      firstEscape = std::min(firstEscape, i);
      return i;
    }
    if (text[i] != '\\' || i + 1 >= text.size() || shortEscape(text[i + 1]) < 0) return std::nullopt;
    firstEscape = std::min(firstEscape, i);
  }
  return std::nullopt;
}

// The checked text of `size` bytes at `in`, whose first escape is at
// `firstEscape`, with its escapes resolved, into `text`.
void unescapeInto(std::string& text, const char* in, size_t size, size_t firstEscape) {
  const char* const last = in + size;
  const char* stop = in + firstEscape;
  text.clear();
  text.append(in, static_cast<size_t>(stop - in));
  while (stop < last) {
    text.push_back(static_cast<char>(shortEscape(stop[1])));
    in = stop + 2;
    const void* found = std::memchr(in, '\\', static_cast<size_t>(last - in));
    stop = found ? static_cast<const char*>(found) : last;
    text.append(in, static_cast<size_t>(stop - in));
  }
}

// Whether the line starts with the Stdout or the Stderr prefix, and which.
bool consolePrefix(std::string_view line, ConsoleStream& stream) {
  if (line.size() < kStdout.size() || line.compare(0, kStreamAt, kStdout.substr(0, kStreamAt)) != 0 ||
      line.compare(kStreamEnd, kStdout.size() - kStreamEnd, kStdout.substr(kStreamEnd)) != 0)
    return false;
  std::string_view name = line.substr(kStreamAt, kStreamEnd - kStreamAt);
  stream = name == "err" ? ConsoleStream::Stderr : ConsoleStream::Stdout;
  return name == "out" || name == "err";
}

}  // namespace

bool readCanonicalConsoleLine(std::string_view line, ConsoleStream& stream, std::string& text) {
  if (!consolePrefix(line, stream)) return false;
  const std::string_view rest = line.substr(kStdout.size());
  size_t firstEscape;
  std::optional<size_t> quote = closingQuote(rest, firstEscape);
  if (!quote || rest.substr(*quote) != kEnd) return false;
  unescapeInto(text, rest.data(), *quote, firstEscape);
  return true;
}

}  // namespace zelk::rpc
