#include "resolver/ProxySetup.hpp"

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"
#include "zelk/lang/SystemProperties.hpp"

namespace resolver {
namespace {

using Map = std::map<std::string, std::string>;
using zelk::lang::SystemProperties;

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
  tmp.file("m2/settings.xml", "<settings><proxies><proxy><host>p.example</host><port>81</port></proxy></proxies></settings>");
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

}  // namespace
}  // namespace resolver
