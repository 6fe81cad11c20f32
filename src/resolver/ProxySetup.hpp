#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "platform/System.hpp"
#include "resolver/SharedConfig.hpp"

namespace resolver {

// The proxy settings of a Maven settings.xml text (its active <proxies>) as
// system-property entries: "<protocol>.proxyHost", ".proxyPort",
// ".proxyUser", ".proxyPassword" for http and https (an http proxy also
// serves https when no https proxy is given), and "http.nonProxyHosts".
// A text that is not XML gives none.
std::map<std::string, std::string> proxyProperties(const std::string& settingsXml);

// The same entries for the shared configuration file's proxy: its address
// ("http://host:port" or "host:port") serves http and https, with its user and
// password. An address that names no host gives none, with a warning that
// does not repeat it.
std::map<std::string, std::string> proxyProperties(const SharedConfig::Proxy& proxy, std::ostream& warnings);

// The user's Maven settings file: $CS_MAVEN_HOME, else $MAVEN_HOME, else ~/.m2, then "settings.xml".
std::filesystem::path mavenSettingsFile(const platform::Environment& env);

// Applies the user's proxy settings (those of the Maven settings file, else
// those of the shared configuration file) to the system properties, leaving
// entries that are already set alone. Runs once per process; later calls do
// nothing. The downloads of the file cache honour these entries.
void setupProxy(const platform::Environment& env);

}  // namespace resolver
