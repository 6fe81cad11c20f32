#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace resolver {

// What a request sends to authenticate.
struct Authentication {
  std::string user;
  std::optional<std::string> password;
  std::optional<std::string> realm;
  bool optional = true;   // first asked without, sent only when the server refuses
  bool httpsOnly = true;  // never sent over plain http
  bool passOnRedirect = false;
  bool operator==(const Authentication&) const = default;
};

// Credentials for one host, from COURSIER_CREDENTIALS or a credentials file.
struct DirectCredentials {
  std::string host;
  Authentication authentication;
  bool matchHost = true;  // applies to every URL of the host on its own

  // Whether these credentials apply to `url` on their own, given the realm the
  // server named (none before the server answered).
  bool autoMatches(const std::string& url, const std::optional<std::string>& realm) const;
  bool operator==(const DirectCredentials&) const = default;
};

// The inline form: one "host[(realm)] user:password" per line. Fails with
// IllegalArgumentException "Malformed credentials" otherwise.
std::vector<DirectCredentials> parseCredentials(const std::string& text);

// A properties file of "<prefix>.host", ".username", ".password", ".realm",
// ".auto", ".https-only", ".pass-on-redirect" entries. A missing file gives none.
std::vector<DirectCredentials> readCredentialsFile(const std::filesystem::path& file);

// The first credentials that apply to `url` on their own.
std::optional<Authentication> matchingCredentials(const std::vector<DirectCredentials>& all, const std::string& url,
                                                  const std::optional<std::string>& realm = std::nullopt);

}  // namespace resolver
