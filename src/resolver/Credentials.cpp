#include "resolver/Credentials.hpp"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "zelk/internal/Properties.hpp"
#include "resolver/Url.hpp"
#include "zelk/lang/Throwable.hpp"

namespace resolver {

bool DirectCredentials::autoMatches(const std::string& url, const std::optional<std::string>& realm) const {
  if (!authentication.password || !matchHost) return false;
  auto parts = splitUrl(url);
  if (!parts) return false;
  bool schemeOk = parts->scheme == "https" || (parts->scheme == "http" && !authentication.httpsOnly);
  if (!schemeOk || parts->host != host) return false;
  return !authentication.realm || !realm || *authentication.realm == *realm;
}

std::vector<DirectCredentials> parseCredentials(const std::string& text) {
  static const std::regex line("([a-zA-Z0-9.-]*)(\\(.*\\))?[ ]+([^ :][^:]*):(.*)");
  std::vector<DirectCredentials> result;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    size_t first = raw.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string entry = raw.substr(first);
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    if (entry.empty()) continue;
    std::smatch m;
    if (!std::regex_match(entry, m, line)) throw zelk::lang::IllegalArgumentException("Malformed credentials");
    DirectCredentials c;
    c.host = m[1].str();
    if (m[2].matched) {
      std::string realm = m[2].str();
      c.authentication.realm = realm.substr(1, realm.size() - 2);
    }
    c.authentication.user = m[3].str();
    c.authentication.password = m[4].str();
    result.push_back(std::move(c));
  }
  return result;
}

std::vector<DirectCredentials> readCredentialsFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  auto properties = zelk::internal::readProperties(text.str());
  // Group "<prefix>.<key>" entries by prefix, in the order of the prefixes.
  std::map<std::string, std::map<std::string, std::string>> byPrefix;
  for (const auto& [key, value] : properties) {
    size_t dot = key.rfind('.');
    if (dot == std::string::npos) continue;
    byPrefix[key.substr(0, dot)][key.substr(dot + 1)] = value;
  }
  auto flag = [](const std::map<std::string, std::string>& entries, const char* key, bool fallback) {
    auto it = entries.find(key);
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
