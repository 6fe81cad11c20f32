/*
 * Reads host credentials from inline text or a properties file and picks the ones to use for a
 * URL. Both readers fill the same kind of list, and `matchingCredentials` walks it in order and
 * takes the first entry whose `autoMatches` accepts the URL and realm. The order of the list
 * therefore decides between entries for one host: line order for inline text, sorted prefixes for
 * a file.
 */
#include "resolver/Credentials.hpp"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "base/lang/Properties.hpp"
#include "base/lang/Throwable.hpp"
#include "base/toolbox/Files.hpp"
#include "resolver/Url.hpp"

namespace resolver {

bool DirectCredentials::autoMatches(const std::string& url, const std::optional<std::string>& realm) const {
  // An entry without a password never applies on its own, so a file entry that lacks one is read
  // but not picked.
  if (!authentication.password || !matchHost) return false;
  auto parts = splitUrl(url);
  if (!parts) return false;
  bool schemeOk = parts->scheme == "https" || (parts->scheme == "http" && !authentication.httpsOnly);
  if (!schemeOk || parts->host != host) return false;
  // Realms are compared only when both sides name one; before the server has answered, an entry
  // with a realm still applies.
  return !authentication.realm || !realm || *authentication.realm == *realm;
}

namespace {

// One inline entry, "host[(realm)] user:password" (the realm may hold any
// character, the user no colon); none when it does not have that form.
std::optional<DirectCredentials> parseEntry(const std::string& entry) {
  constexpr const char* kHostCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";
  size_t hostEnd = entry.find_first_not_of(kHostCharacters);
  size_t lastColon = entry.rfind(':');
  if (hostEnd == std::string::npos || lastColon == std::string::npos ||
      entry.find_first_of("\r\n") != std::string::npos)
    return std::nullopt;
  // Where the user starts when blanks follow `at`, none otherwise.
  auto userAfterBlanks = [&](size_t at) -> std::optional<size_t> {
    if (at >= entry.size() || entry[at] != ' ') return std::nullopt;
    size_t user = entry.find_first_not_of(' ', at);
    // The user must start before the last colon, which also rules out a rest of nothing but blanks
    // (`npos`), and must not be empty.
    if (user >= lastColon || entry[user] == ':') return std::nullopt;
    return user;
  };
  DirectCredentials c;
  c.host = entry.substr(0, hostEnd);
  std::optional<size_t> user;
  if (entry[hostEnd] == '(') {
    // The realm ends at the last ")" that the rest of the entry can follow.
    for (size_t close = entry.rfind(')'); !user && close != std::string::npos && close > hostEnd;
         close = entry.rfind(')', close - 1)) {
      // Trying from the right lets a password hold ")": in "h.org(r) joe:p)" nothing follows the
      // last one, so the one before it closes the realm "r".
      user = userAfterBlanks(close + 1);
      if (user) c.authentication.realm = entry.substr(hostEnd + 1, close - hostEnd - 1);
    }
  } else {
    user = userAfterBlanks(hostEnd);
  }
  if (!user) return std::nullopt;
  // The first colon after the user's start is the separator, so a password may hold colons:
  // "joe:a:b" gives user "joe" and password "a:b".
  size_t colon = entry.find(':', *user);
  c.authentication.user = entry.substr(*user, colon - *user);
  c.authentication.password = entry.substr(colon + 1);
  return c;
}

}  // namespace

std::vector<DirectCredentials> parseCredentials(const std::string& text) {
  std::vector<DirectCredentials> result;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    size_t first = raw.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string entry = raw.substr(first);
    // `getline` leaves the "\r" of a CRLF line end; if it stayed, `parseEntry` would reject the
    // entry.
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    if (entry.empty()) continue;
    std::optional<DirectCredentials> parsed = parseEntry(entry);
    // One malformed line fails the whole text. The message does not quote the line, which may hold
    // a password.
    if (!parsed) throw zelk::lang::IllegalArgumentException("Malformed credentials");
    result.push_back(std::move(*parsed));
  }
  return result;
}

std::vector<DirectCredentials> readCredentialsFile(const std::filesystem::path& file) {
  std::optional<std::string> text = zelk::toolbox::readWholeFile(file);
  if (!text) return {};
  auto properties = zelk::lang::readProperties(*text);
  // Group "<prefix>.<key>" entries by prefix, in the order of the prefixes.
  std::map<std::string, std::map<std::string, std::string>> byPrefix;
  for (const auto& [key, value] : properties) {
    // The last dot splits the key, so a prefix may hold dots: "a.b.host" is key "host" of prefix
    // "a.b".
    size_t dot = key.rfind('.');
    if (dot == std::string::npos) continue;
    byPrefix[key.substr(0, dot)][key.substr(dot + 1)] = value;
  }
  auto flag = [](const std::map<std::string, std::string>& entries, const char* key, bool fallback) {
    auto it = entries.find(key);
    // Only the exact text "true" turns a flag on; "True" or "yes" turns it off, even where the
    // fallback is true.
    return it == entries.end() ? fallback : it->second == "true";
  };
  std::vector<DirectCredentials> result;
  for (const auto& [prefix, entries] : byPrefix) {
    auto host = entries.find("host");
    if (host == entries.end()) continue;
    DirectCredentials c;
    c.host = host->second;
    if (auto it = entries.find("username"); it != entries.end()) c.authentication.user = it->second;
    if (auto it = entries.find("password"); it != entries.end()) c.authentication.password = it->second;
    if (auto it = entries.find("realm"); it != entries.end()) c.authentication.realm = it->second;
    c.matchHost = flag(entries, "auto", true);
    // Inline entries keep the struct's default of https only; a file entry applies to http as well
    // unless it sets this.
    c.authentication.httpsOnly = flag(entries, "https-only", false);
    c.authentication.passOnRedirect = flag(entries, "pass-on-redirect", false);
    result.push_back(std::move(c));
  }
  return result;
}

std::optional<Authentication> matchingCredentials(const std::vector<DirectCredentials>& all, const std::string& url,
                                                  const std::optional<std::string>& realm) {
  for (const auto& c : all)
    if (c.autoMatches(url, realm)) return c.authentication;
  return std::nullopt;
}

}  // namespace resolver
