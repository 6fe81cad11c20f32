/*
 * Parses decimal integers strictly, reporting bad input through the return value instead of
 * throwing. The fixed-width parsers delegate to the general one with their type's limits.
 */
#include "base/toolbox/Numbers.hpp"

#include <charconv>
#include <limits>

namespace zelk::toolbox {

std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t min, std::int64_t max) {
  std::string_view digits = text;
  bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  // Checking after one sign is removed rejects a lone "-" as well as "+-5".
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // from_chars takes a minus sign but no plus sign, and reports overflow.
  std::string_view number = negative ? text : digits;
  // Left unset until from_chars succeeds, so it must not be read before the error check.
  std::int64_t value;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
  auto value = parseInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  if (!value) return std::nullopt;
  // The range check has already passed, so this narrowing loses nothing.
  return static_cast<std::int32_t>(*value);
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
  return parseInteger(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace zelk::toolbox
