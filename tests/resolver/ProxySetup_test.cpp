#include "resolver/ProxySetup.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/SystemProperties.hpp"
#include "zelk/api/TempFolder.hpp"

namespace resolver {
namespace {

using Map = std::map<std::string, std::string>;
using platform::SystemProperties;

TEST(ProxySetup, TurnsMavenProxiesIntoProperties) {
  const char* settings = R"(<settings><proxies>
      <proxy><active>false</active><host>inactive.example</host><port>1</port></proxy>
      <proxy><id>corp</id><host>proxy.example</host><port>3128</port>
        <username>me</username><password>pw</password><nonProxyHosts>localhost|*.internal</nonProxyHosts></proxy>
      <proxy><protocol>http</protocol><host>second.example</host></proxy>
    </proxies></settings>)";
  EXPECT_EQ(proxyProperties(settings), (Map{{"http.proxyHost", "proxy.example"},
                                            {"http.proxyPort", "3128"},
                                            {"http.proxyUser", "me"},
                                            {"http.proxyPassword", "pw"},
                                            {"https.proxyHost", "proxy.example"},
                                            {"https.proxyPort", "3128"},
                                            {"https.proxyUser", "me"},
                                            {"https.proxyPassword", "pw"},
                                            {"http.nonProxyHosts", "localhost|*.internal"}}));
  const char* split = R"(<settings><proxies>
      <proxy><protocol>https</protocol><host>s.example</host><port>8443</port></proxy>
      <proxy><protocol>http</protocol><host>h.example</host><port>8080</port></proxy>
    </proxies></settings>)";
  EXPECT_EQ(proxyProperties(split), (Map{{"http.proxyHost", "h.example"},
                                         {"http.proxyPort", "8080"},
                                         {"https.proxyHost", "s.example"},
                                         {"https.proxyPort", "8443"}}));
  EXPECT_EQ(proxyProperties("<settings/>"), Map{});
  EXPECT_EQ(proxyProperties("not xml <"), Map{});
}

TEST(ProxySetup, AppliesTheUsersSettingsOnceWithoutOverridingSetEntries) {
  zelk::api::testing::TempFolder tmp;
  tmp.file("m2/settings.xml",
           "<settings><proxies><proxy><host>p.example</host><port>81</port></proxy></proxies></settings>");
  EXPECT_EQ(mavenSettingsFile({{"MAVEN_HOME", (tmp / "m2").string()}}), tmp / "m2/settings.xml");
  SystemProperties::set("http.proxyPort", "9999");
  setupProxy({{"CS_MAVEN_HOME", (tmp / "m2").string()}});
  EXPECT_EQ(SystemProperties::get("http.proxyHost"), "p.example");
  EXPECT_EQ(SystemProperties::get("http.proxyPort"), "9999");
  EXPECT_EQ(SystemProperties::get("https.proxyPort"), "81");
  tmp.file("other/settings.xml", "<settings><proxies><proxy><host>later.example</host></proxy></proxies></settings>");
  setupProxy({{"CS_MAVEN_HOME", (tmp / "other").string()}});
  EXPECT_EQ(SystemProperties::get("http.proxyHost"), "p.example");
  for (const char* key : {"http.proxyHost", "http.proxyPort", "https.proxyHost", "https.proxyPort"})
    SystemProperties::remove(key);
}

TEST(ProxySetup, TurnsTheSharedConfigurationsProxyIntoProperties) {
  auto both = [](const std::string& host, const std::string& port) {
    Map out{{"http.proxyHost", host}, {"https.proxyHost", host}};
    if (!port.empty()) out.insert({{"http.proxyPort", port}, {"https.proxyPort", port}});
    return out;
  };
  std::ostringstream warnings;
  struct Case {
    std::string address;
    Map properties;
  } cases[] = {
      {"http://proxy.example:3128", both("proxy.example", "3128")},
      {"https://proxy.example:8443/", both("proxy.example", "8443")},
      {"proxy.example:80", both("proxy.example", "80")},
      {"proxy.example", both("proxy.example", "")},
      {"http://[::1]:3128", both("[::1]", "3128")},
      {"http://u:leaked@proxy.example:1", both("proxy.example", "1")},
      {"http://:3128", {}},
      {"http://proxy.example:port", {}},
      {"proxy example:1", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(proxyProperties(SharedConfig::Proxy{c.address, std::nullopt, std::nullopt}, warnings), c.properties)
        << c.address;
  EXPECT_EQ(warnings.str().find("leaked"), std::string::npos);
  EXPECT_EQ(warnings.str().find("proxy example"), std::string::npos);
  EXPECT_NE(warnings.str().find("Warning: ignoring the httpProxy.address"), std::string::npos);

  Map withUser = both("p.example", "1");
  for (const char* prefix : {"http.", "https."}) {
    withUser[std::string(prefix) + "proxyUser"] = "me";
    withUser[std::string(prefix) + "proxyPassword"] = "pw";
  }
  EXPECT_EQ(proxyProperties(SharedConfig::Proxy{"p.example:1", "me", "pw"}, warnings), withUser);
}

TEST(ProxySetup, TheSharedConfigurationsProxyStandsInForMissingMavenSettings) {
  zelk::api::testing::TempFolder tmp;
  auto config = tmp.file("config.json", R"({"httpProxy": {"address": "http://c.example:8080"}})");
  tmp.file("m2/settings.xml", "<settings/>");
  setupProxy({{"CS_MAVEN_HOME", (tmp / "m2").string()}, {"SCALA_CLI_CONFIG", config.string()}});
  EXPECT_EQ(SystemProperties::get("http.proxyHost"), "c.example");
  EXPECT_EQ(SystemProperties::get("https.proxyPort"), "8080");
  for (const char* key : {"http.proxyHost", "http.proxyPort", "https.proxyHost", "https.proxyPort"})
    SystemProperties::remove(key);
}

TEST(ProxySetup, TheMavenSettingsComeBeforeTheSharedConfiguration) {
  zelk::api::testing::TempFolder tmp;
  auto config = tmp.file("config.json", R"({"httpProxy": {"address": "http://c.example:8080", "user": "u"}})");
  tmp.file("m2/settings.xml", "<settings><proxies><proxy><host>m.example</host></proxy></proxies></settings>");
  setupProxy({{"CS_MAVEN_HOME", (tmp / "m2").string()}, {"SCALA_CLI_CONFIG", config.string()}});
  EXPECT_EQ(SystemProperties::get("http.proxyHost"), "m.example");
  EXPECT_FALSE(SystemProperties::get("http.proxyPort"));
  EXPECT_FALSE(SystemProperties::get("http.proxyUser"));
  for (const char* key : {"http.proxyHost", "https.proxyHost"}) SystemProperties::remove(key);
}

}  // namespace
}  // namespace resolver
