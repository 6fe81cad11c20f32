/*
 * Turns a proxy described in one of the user's files into system properties such as
 * http.proxyHost. setupProxy is the entry point: it reads the Maven settings text first and turns
 * to the shared configuration only when that text yields no entry, so the two sources are never
 * mixed. Both proxyProperties overloads just build a map and leave the system properties alone.
 * The properties are written in one place, at the end of setupProxy.
 */
#include "resolver/ProxySetup.hpp"

#include <pugixml.hpp>

#include <fstream>
#include <ostream>

#include "base/lang/Once.hpp"
#include "base/toolbox/Files.hpp"
#include "base/toolbox/Text.hpp"
#include "platform/StandardStreams.hpp"
#include "platform/SystemProperties.hpp"

namespace resolver {

namespace {

std::string trimmedChild(const pugi::xml_node& node, const char* name) {
  return std::string(zelk::toolbox::trimXmlSpace(node.child_value(name)));
}

// The host and port of a proxy address, when it names a host.
std::optional<std::pair<std::string, std::string>> hostAndPort(std::string address) {
  if (size_t scheme = address.find("://"); scheme != std::string::npos) address = address.substr(scheme + 3);
  address = address.substr(0, address.find_first_of("/?#"));
  if (size_t at = address.rfind('@'); at != std::string::npos) address = address.substr(at + 1);
  size_t colon = address.rfind(':');
  // A closing bracket behind the last colon means that the colon is inside an IPv6 address:
  // "[::1]" has no port, while "[::1]:8080" is split behind the bracket.
  if (colon != std::string::npos && address.find(']', colon) != std::string::npos) colon = std::string::npos;
  std::string host = address.substr(0, colon);
  std::string port = colon == std::string::npos ? "" : address.substr(colon + 1);
  // An empty port passes this test too, and the caller then sets no proxyPort.
  bool numeric = port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
  if (host.empty() || host.find_first_of(" \t\r\n") != std::string::npos || !numeric) return std::nullopt;
  return std::pair(host, port);
}

}  // namespace

std::map<std::string, std::string> proxyProperties(const SharedConfig::Proxy& proxy, std::ostream& warnings) {
  auto address = hostAndPort(proxy.address);
  if (!address) {
    warnings << "Warning: ignoring the httpProxy.address of the shared configuration file: not a proxy URL or host:port"
             << std::endl;
    return {};
  }
  std::map<std::string, std::string> properties;
  for (std::string prefix : {"http.", "https."}) {
    properties[prefix + "proxyHost"] = address->first;
    if (!address->second.empty()) properties[prefix + "proxyPort"] = address->second;
    // hostAndPort cut off user information in the address, so credentials come from these separate
    // fields alone. A user without a password gets an empty one.
    if (proxy.user) {
      properties[prefix + "proxyUser"] = *proxy.user;
      properties[prefix + "proxyPassword"] = proxy.password.value_or("");
    }
  }
  return properties;
}

std::map<std::string, std::string> proxyProperties(const std::string& settingsXml) {
  pugi::xml_document document;
  if (!document.load_string(settingsXml.c_str())) return {};
  std::map<std::string, std::string> byProtocol[2];  // http, https
  std::string nonProxyHosts;
  for (pugi::xml_node proxy : document.child("settings").child("proxies").children("proxy")) {
    std::string active = trimmedChild(proxy, "active");
    // A missing or blank active element counts as active.
    if (!active.empty() && active != "true") continue;
    std::string protocol = trimmedChild(proxy, "protocol");
    if (protocol.empty()) protocol = "http";
    if (protocol != "http" && protocol != "https") continue;
    auto& entries = byProtocol[protocol == "https" ? 1 : 0];
    if (!entries.empty()) continue;  // the first active proxy of a protocol wins
    std::string host = trimmedChild(proxy, "host");
    // Skipping before anything is stored keeps the entries empty, so a later proxy of the same
    // protocol can still fill them.
    if (host.empty()) continue;
    entries["proxyHost"] = host;
    if (auto port = trimmedChild(proxy, "port"); !port.empty()) entries["proxyPort"] = port;
    if (auto user = trimmedChild(proxy, "username"); !user.empty()) {
      entries["proxyUser"] = user;
      entries["proxyPassword"] = trimmedChild(proxy, "password");
    }
    if (nonProxyHosts.empty()) nonProxyHosts = trimmedChild(proxy, "nonProxyHosts");
  }
  // This has to wait for the end of the loop, since an https proxy may be listed after the http
  // one. Nothing is copied the other way: an https proxy alone gives no http.proxyHost.
  if (byProtocol[1].empty()) byProtocol[1] = byProtocol[0];
  std::map<std::string, std::string> properties;
  const char* prefixes[2] = {"http.", "https."};
  for (int i = 0; i < 2; ++i)
    for (const auto& [key, value] : byProtocol[i]) properties[prefixes[i] + key] = value;
  if (!nonProxyHosts.empty() && !properties.empty()) properties["http.nonProxyHosts"] = nonProxyHosts;
  return properties;
}

std::filesystem::path mavenSettingsFile(const platform::Environment& env) {
  // An empty variable is passed over like an unset one. A non-empty one decides the path even when
  // no file is there.
  for (const char* name : {"CS_MAVEN_HOME", "MAVEN_HOME"})
    if (auto it = env.find(name); it != env.end() && !it->second.empty())
      return std::filesystem::path(it->second) / "settings.xml";
  return std::filesystem::path(platform::SystemProperties::get("user.home", "/")) / ".m2" / "settings.xml";
}

void setupProxy(const platform::Environment& env) {
  static zelk::lang::Once once;
  once.run([&] {
    std::map<std::string, std::string> properties;
    if (auto text = zelk::toolbox::readWholeFile(mavenSettingsFile(env))) properties = proxyProperties(*text);
    // The map is empty alike for settings that could not be read, did not parse or named no usable
    // proxy.
    if (auto proxy = properties.empty() ? readSharedConfig(sharedConfigFile(env)).httpProxy : std::nullopt)
      properties = proxyProperties(*proxy, platform::standardError());
    for (const auto& [key, value] : properties)
      if (!platform::SystemProperties::get(key)) platform::SystemProperties::set(key, value);
  });
}

}  // namespace resolver
