#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace resolver {

// The parts of a URL that the resolver looks at.
struct UrlParts {
  std::string scheme;    // lower-cased
  std::string userInfo;  // before "@", empty when absent
  std::string host;      // lower-cased, without the port
  std::string port;      // after the host's ":", empty when absent
  std::string rest;      // from the first "/" after the authority (may be empty)
};

std::optional<UrlParts> splitUrl(const std::string& url);

// The URL without its user information.
std::string withoutUserInfo(const std::string& url);

// The text with its %XX escapes decoded; a "%" that starts none stays.
std::string percentDecode(std::string_view text);

}  // namespace resolver
