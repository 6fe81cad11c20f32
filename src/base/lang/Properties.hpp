#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zelk::lang {

// Reads text in the properties format: "key=value" (or "key:value", or "key
// value") entries, "#" and "!" comment lines, lines continued by a final
// backslash, the escapes \t \n \r \f \uXXXX and a backslash before any other
// character standing for that character. The bytes are ISO 8859-1, as in that
// format; keys and values come back as UTF-8. A later entry replaces an
// earlier one of the same key. A malformed \u escape fails with an
// IllegalArgumentException.
std::map<std::string, std::string> readProperties(std::string_view text);

}  // namespace zelk::lang
