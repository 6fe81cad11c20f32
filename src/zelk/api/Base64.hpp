#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelk::api {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64Encode(std::string_view bytes);
// Absent for text outside the alphabet (line breaks included) or with wrong
// padding; a final group without its padding is accepted.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace zelk::api
