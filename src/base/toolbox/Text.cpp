/*
 * Trims, splits and lower-cases text byte by byte, independent of locale. The trims and the two
 * view-returning splits copy no characters, so their results stay valid only while the caller's
 * text does; the other functions return owned strings.
 */
#include "base/toolbox/Text.hpp"

namespace zelk::toolbox {

namespace {

std::string_view trimAny(std::string_view text, std::string_view blanks) {
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // For "  ab " the first kept index is 2 and the last is 3, giving a length of 3 - 2 + 1 = 2.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimAsciiSpace(std::string_view text) { return trimAny(text, " \t\n\v\f\r"); }

std::string_view trimXmlSpace(std::string_view text) { return trimAny(text, " \t\r\n"); }

std::string_view trimSpaceAndTab(std::string_view text) { return trimAny(text, " \t"); }

// The unsigned casts keep bytes from 0x80 up from comparing as negative and being stripped.
std::string_view trimControlAndSpace(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return pieces;
    // After a final separator `start` equals the text's size, which substr accepts, so "a," ends
    // with an empty piece.
    start = end + 1;
  }
}

// Leading and inner empties stay, but text made only of separators yields no pieces at all.
std::vector<std::string_view> splitDroppingTrailingEmpties(std::string_view text, char separator) {
  std::vector<std::string_view> pieces = splitAt(text, separator);
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

std::vector<std::string> splitTrimmedDroppingEmpties(std::string_view text, char separator,
                                                     std::string_view (*trim)(std::string_view)) {
  std::vector<std::string> out;
  for (std::string_view piece : splitAt(text, separator))
    if (std::string_view trimmed = trim(piece); !trimmed.empty()) out.emplace_back(trimmed);
  return out;
}

}  // namespace zelk::toolbox
