#include "resolver/ProxySetup.hpp"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "zelk/lang/Once.hpp"
#include "zelk/lang/SystemProperties.hpp"

namespace resolver {

namespace {

std::string trimmedChild(const pugi::xml_node& node, const char* name) {
  std::string text = node.child_value(name);
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::map<std::string, std::string> proxyProperties(const std::string& settingsXml) {
  pugi::xml_document document;
  if (!document.load_string(settingsXml.c_str())) return {};
  std::map<std::string, std::string> byProtocol[2];  // http, https
  std::string nonProxyHosts;
  for (pugi::xml_node proxy : document.child("settings").child("proxies").children("proxy")) {
    std::string active = trimmedChild(proxy, "active");
    if (!active.empty() && active != "true") continue;
    std::string protocol = trimmedChild(proxy, "protocol");
    if (protocol.empty()) protocol = "http";
    if (protocol != "http" && protocol != "https") continue;
    auto& entries = byProtocol[protocol == "https" ? 1 : 0];
    if (!entries.empty()) continue;  // the first active proxy of a protocol wins
    std::string host = trimmedChild(proxy, "host");
    if (host.empty()) continue;
    entries["proxyHost"] = host;
    if (auto port = trimmedChild(proxy, "port"); !port.empty()) entries["proxyPort"] = port;
    if (auto user = trimmedChild(proxy, "username"); !user.empty()) {
      entries["proxyUser"] = user;
      entries["proxyPassword"] = trimmedChild(proxy, "password");
    }
    if (nonProxyHosts.empty()) nonProxyHosts = trimmedChild(proxy, "nonProxyHosts");
  }
  if (byProtocol[1].empty()) byProtocol[1] = byProtocol[0];
  std::map<std::string, std::string> properties;
  const char* prefixes[2] = {"http.", "https."};
  for (int i = 0; i < 2; ++i)
    for (const auto& [key, value] : byProtocol[i]) properties[prefixes[i] + key] = value;
  if (!nonProxyHosts.empty() && !properties.empty()) properties["http.nonProxyHosts"] = nonProxyHosts;
  return properties;
}

std::filesystem::path mavenSettingsFile(const platform::Environment& env) {
  for (const char* name : {"CS_MAVEN_HOME", "MAVEN_HOME"})
    if (auto it = env.find(name); it != env.end() && !it->second.empty())
      return std::filesystem::path(it->second) / "settings.xml";
  return std::filesystem::path(zelk::lang::SystemProperties::get("user.home", "/")) / ".m2" / "settings.xml";
}

void setupProxy(const platform::Environment& env) {
  static zelk::lang::Once once;
  once.run([&] {
    std::ifstream in(mavenSettingsFile(env), std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    for (const auto& [key, value] : proxyProperties(text.str()))
      if (!zelk::lang::SystemProperties::get(key)) zelk::lang::SystemProperties::set(key, value);
  });
}

}  // namespace resolver
