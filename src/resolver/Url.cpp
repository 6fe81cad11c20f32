/*
 * Takes URLs apart by plain text search, without validating them. splitUrl and withoutUserInfo
 * both take the authority to run from "://" to the first "/", "?" or "#", and must keep agreeing
 * on this, so that the user information one returns is what the other removes. percentDecode
 * stands apart and is not applied by either.
 */
#include "resolver/Url.hpp"

#include <algorithm>

#include "base/toolbox/Numbers.hpp"
#include "base/toolbox/Text.hpp"

namespace resolver {

std::optional<UrlParts> splitUrl(const std::string& url) {
  size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0) return std::nullopt;
  UrlParts parts;
  parts.scheme = zelk::toolbox::asciiLower(url.substr(0, schemeEnd));
  size_t authorityStart = schemeEnd + 3;
  size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
  // The last "@" counts, so "u:p@ss@host" has the user information "u:p@ss" and the host "host".
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    parts.userInfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  size_t hostEnd = authority.size();
  // A bracketed IPv6 address has colons of its own: "[::1]:8080" must give the host "[::1]" and
  // the port "8080".
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close != std::string::npos) hostEnd = close + 1;
  } else {
    hostEnd = std::min(authority.find(':'), authority.size());
  }
  parts.host = zelk::toolbox::asciiLower(authority.substr(0, hostEnd));
  if (hostEnd < authority.size() && authority[hostEnd] == ':') parts.port = authority.substr(hostEnd + 1);
  parts.rest = url.substr(authorityEnd);
  return parts;
}

std::string withoutUserInfo(const std::string& url) {
  size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return url;
  size_t authorityStart = schemeEnd + 3;
  size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  size_t at = url.rfind('@', authorityEnd);
  if (at == std::string::npos || at < authorityStart) return url;
  return url.substr(0, authorityStart) + url.substr(at + 1);
}

std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Two more characters must follow, so "%4" at the end stays as it is. "%41" gives 4 * 16 + 1 =
    // 65, which is "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = zelk::toolbox::hexValue(text[i + 1]), lo = zelk::toolbox::hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace resolver
