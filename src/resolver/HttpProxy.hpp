#pragma once

#include <optional>
#include <string>

#include "platform/System.hpp"
#include "resolver/Url.hpp"

namespace resolver {

// The proxy a request goes through.
struct HttpProxy {
  std::string url;      // as libcurl takes it, with the environment's user information if any
  std::string address;  // "host:port", for messages
  std::optional<std::string> user;
  std::optional<std::string> password;
};

// The proxy for `target`: the proxy set-up's system properties
// ("<scheme>.proxyHost", ".proxyPort", ".proxyUser", ".proxyPassword", with
// "http.nonProxyHosts") when they name one, else the environment's
// "<scheme>_proxy" (lower case only for http), then "all_proxy"; none when
// the environment's "no_proxy" exempts the host. None means a direct
// connection.
std::optional<HttpProxy> proxyFor(const UrlParts& target, const platform::Environment& env);

// Whether a "|"-separated list of host patterns ("*" a wildcard, as in
// http.nonProxyHosts) names `host`.
bool listedInNonProxyHosts(const std::string& host, const std::string& patterns);

// Whether a no_proxy value exempts `host`: "*", a host or domain (a leading
// "." optional; sub-domains match too), an IP address, or an IPv4 network
// such as "10.0.0.0/8"; entries separated by commas or blanks.
bool exemptByNoProxy(const std::string& host, const std::string& noProxy);

}  // namespace resolver
