#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/System.hpp"

namespace resolver {

// The proxy settings of a Maven settings.xml text (its active <proxies>) as
// system-property entries: "<protocol>.proxyHost", ".proxyPort",
// ".proxyUser", ".proxyPassword" for http and https (an http proxy also
// serves https when no https proxy is given), and "http.nonProxyHosts".
// A text that is not XML gives none.
std::map<std::string, std::string> proxyProperties(const std::string& settingsXml);

// The user's Maven settings file: $CS_MAVEN_HOME, else $MAVEN_HOME, else ~/.m2, then "settings.xml".
std::filesystem::path mavenSettingsFile(const platform::Environment& env);

// Applies the user's proxy settings to the system properties, leaving
// entries that are already set alone. Runs once per process; later calls do
// nothing. The downloads of the file cache honour these entries.
void setupProxy(const platform::Environment& env);

}  // namespace resolver
