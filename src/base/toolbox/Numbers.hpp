#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelk::toolbox {

// A decimal integer: an optional "+" or "-", then one or more ASCII digits,
// nothing else (no blanks). Nothing when the text is not of that form or its
// value lies outside [min, max], however many digits it has.
std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t min, std::int64_t max);

// parseInteger within the range of a 32-bit signed integer.
std::optional<std::int32_t> parseInt32(std::string_view text);

// parseInteger within the range of a 64-bit signed integer.
std::optional<std::int64_t> parseInt64(std::string_view text);

// The value of an ASCII hexadecimal digit, either case; -1 for any other byte.
int hexValue(char c);

}  // namespace zelk::toolbox
