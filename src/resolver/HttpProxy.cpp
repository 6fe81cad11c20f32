/*
 * Chooses the HTTP proxy for a target URL, or none for a direct connection. The exemption list
 * from the environment is consulted first and overrules every proxy setting; after it come the
 * system properties, and the environment's proxy variables are read only when the properties name
 * no proxy host. httpPerform hands the result to libcurl and uses its address in error messages.
 * The functions share no state of their own, but the properties are read anew on each call.
 */
#include "resolver/HttpProxy.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "base/toolbox/Text.hpp"
#include "platform/SystemProperties.hpp"

namespace resolver {

namespace {

using platform::SystemProperties;

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// An empty variable counts as unset, so the callers move on to the next name.
std::optional<std::string> nonEmptyVariable(const platform::Environment& env, const std::string& name) {
  auto it = env.find(name);
  if (it == env.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// A dotted quad of decimal parts of one to three digits, each at most 255.
std::optional<uint32_t> ipv4(const std::string& text) {
  uint32_t address = 0;
  size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    // Each part after the first must be preceded by a dot, which is consumed here.
    if (part > 0 && (i >= text.size() || text[i++] != '.')) return std::nullopt;
    size_t digits = 0;
    uint32_t value = 0;
    // Stopping at three digits keeps the value below 1000; a fourth digit is left over and fails
    // the next dot check or the final length check.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 3) {
      value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
      ++digits;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    address = address << 8 | value;
  }
  if (i != text.size()) return std::nullopt;
  return address;
}

bool inNetwork(const std::string& host, const std::string& network) {
  size_t slash = network.find('/');
  auto address = ipv4(host), base = ipv4(network.substr(0, slash));
  std::string bits = network.substr(slash + 1);
  // At most two digits, and nothing else, reach std::stoi, so it cannot throw.
  if (!address || !base || bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  int prefix = std::stoi(bits);
  if (prefix > 32) return false;
  // Shifting a 32-bit value by 32 is undefined, hence the separate case for /0, which matches
  // every IPv4 address.
  uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
  return (*address & mask) == (*base & mask);
}

// Compares exactly, so both arguments must already be in lower case. "example.com" and
// ".example.com" mean the same: the domain itself and its subdomains.
bool exemptBy(const std::string& host, std::string entry) {
  if (entry == "*") return true;
  if (entry.find('/') != std::string::npos) return inNetwork(host, entry);
  if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
  if (entry.empty()) return false;
  if (host == entry) return true;
  return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

std::optional<HttpProxy> fromProperties(const UrlParts& target) {
  const std::string prefix = target.scheme == "https" ? "https." : "http.";
  auto host = SystemProperties::get(prefix + "proxyHost");
  if (!host || host->empty()) return std::nullopt;
  HttpProxy proxy;
  proxy.address = *host + ":" + SystemProperties::get(prefix + "proxyPort", target.scheme == "https" ? "443" : "80");
  // The proxy itself is addressed over plain HTTP, for https targets too.
  proxy.url = "http://" + proxy.address;
  if (auto user = SystemProperties::get(prefix + "proxyUser")) {
    proxy.user = *user;
    proxy.password = SystemProperties::get(prefix + "proxyPassword", "");
  }
  return proxy;
}

std::optional<HttpProxy> fromEnvironment(const UrlParts& target, const platform::Environment& env) {
  // Only the lower-case http_proxy counts: a web server sets HTTP_PROXY for its scripts from a request header.
  std::optional<std::string> value = nonEmptyVariable(env, target.scheme + "_proxy");
  if (!value && target.scheme != "http") value = nonEmptyVariable(env, upper(target.scheme) + "_PROXY");
  if (!value) value = nonEmptyVariable(env, "all_proxy");
  if (!value) value = nonEmptyVariable(env, "ALL_PROXY");
  if (!value) return std::nullopt;
  // A bare "proxy:3128" gets a scheme before it is split.
  std::string url = value->find("://") == std::string::npos ? "http://" + *value : *value;
  auto parts = splitUrl(url);
  if (!parts || parts->host.empty()) return std::nullopt;
  // The default port goes only into the address; the URL keeps the form it was given.
  return HttpProxy{url, parts->host + ":" + (parts->port.empty() ? "1080" : parts->port), std::nullopt, std::nullopt};
}

}  // namespace

// Whether all of `text` matches `pattern`, where "*" stands for any run of characters.
bool matchesWildcards(std::string_view text, std::string_view pattern) {
  size_t t = 0, p = 0;
  std::optional<std::pair<size_t, size_t>> lastStar;  // where the last "*" was, and the text it met
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      lastStar = {++p, t};
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p, ++t;
    } else if (lastStar) {
      // On a mismatch the last "*" takes one more character and matching resumes behind it. For
      // "aab" against "*ab", the "*" first takes nothing, fails at the second "a", then takes one
      // "a" and succeeds.
      p = lastStar->first;
      t = ++lastStar->second;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool listedInNonProxyHosts(const std::string& host, const std::string& patterns) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find('|', start);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = zelk::toolbox::asciiLower(patterns.substr(start, end - start));
    start = end + 1;
    if (!pattern.empty() && matchesWildcards(host, pattern)) return true;
  }
  return false;
}

bool exemptByNoProxy(const std::string& host, const std::string& noProxy) {
  std::string name = zelk::toolbox::asciiLower(host);
  // Brackets come off both the host and the entries, so "[::1]" and "::1" match each other.
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  size_t start = 0;
  while (start < noProxy.size()) {
    // Adjacent separators, as in "a, b", yield empty entries, which exemptBy rejects.
    size_t end = noProxy.find_first_of(", \t", start);
    if (end == std::string::npos) end = noProxy.size();
    std::string entry = zelk::toolbox::asciiLower(noProxy.substr(start, end - start));
    start = end + 1;
    if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
    if (exemptBy(name, entry)) return true;
  }
  return false;
}

std::optional<HttpProxy> proxyFor(const UrlParts& target, const platform::Environment& env) {
  std::string noProxy = nonEmptyVariable(env, "no_proxy").value_or(nonEmptyVariable(env, "NO_PROXY").value_or(""));
  if (exemptByNoProxy(target.host, noProxy)) return std::nullopt;
  if (auto proxy = fromProperties(target)) {
    auto excluded = SystemProperties::get("http.nonProxyHosts");
    // A match here means a direct connection; the environment's proxy is not tried instead.
    if (excluded && listedInNonProxyHosts(target.host, *excluded)) return std::nullopt;
    return proxy;
  }
  return fromEnvironment(target, env);
}

}  // namespace resolver
