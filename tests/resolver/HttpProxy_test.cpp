#include "resolver/HttpProxy.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

#include "platform/SystemProperties.hpp"
#include "resolver/FileCacheFixture.hpp"

namespace resolver {
namespace {

using platform::SystemProperties;
using testing::FileCacheTest;
using ::testing::HasSubstr;
using ::testing::Not;

const char* kProperties[] = {"http.proxyHost",  "http.proxyPort",  "http.proxyUser",    "http.proxyPassword",
                             "https.proxyHost", "https.proxyPort", "http.nonProxyHosts"};

void clearProperties() {
  for (const char* key : kProperties) SystemProperties::remove(key);
}

UrlParts target(const std::string& url) { return *splitUrl(url); }

TEST(HttpProxy, NoProxyNamesHostsDomainsAddressesAndNetworks) {
  struct Case {
    const char* host;
    const char* noProxy;
    bool exempt;
  } cases[] = {
      {"repo.example.com", "*", true},
      {"repo.example.com", "repo.example.com", true},
      {"repo.example.com", "example.com", true},
      {"repo.example.com", ".example.com", true},
      {"repo.example.com", "localhost, EXAMPLE.com", true},
      {"badexample.com", "example.com", false},
      {"example.com", "repo.example.com", false},
      {"10.1.2.3", "10.0.0.0/8", true},
      {"11.1.2.3", "10.0.0.0/8", false},
      {"10.1.2.3", "10.0.0.0/99", false},
      {"10.1.2.3", "10.0.0.0/\xb9", false},  // a byte past ASCII is no digit
      {"10.1.2.3", "10.0.0.0/8\xff", false},
      {"127.0.0.1", "localhost 127.0.0.1", true},
      {"[::1]", "::1", true},
      {"repo.example.com", "", false},
      {"repo.example.com", ",,", false},
  };
  for (const auto& c : cases) EXPECT_EQ(exemptByNoProxy(c.host, c.noProxy), c.exempt) << c.host << " / " << c.noProxy;
}

// "*" stands for any run of characters, the empty one included, at either end.
TEST(HttpProxy, NonProxyHostsPatternsMatchWholeNames) {
  struct Case {
    const char* host;
    const char* patterns;
    bool listed;
  } cases[] = {
      {"repo.inside", "*.inside", true}, {"inside", "*inside", true},    {"repo", "repo*", true},
      {"repo.", "repo.*", true},         {"repo", "repo**", true},       {"repository", "repo*", true},
      {"repo", "re*po", true},           {"xrepo", "repo*", false},      {"repo.test", "repo", false},
      {"repo", "repo.*", false},         {"local", "other|LOCAL", true}, {"local", "||", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(listedInNonProxyHosts(c.host, c.patterns), c.listed) << c.host << " / " << c.patterns;
}

// NO_PROXY is read too, as other tools read it; no_proxy comes first.
TEST(HttpProxy, UpperCaseNoProxyCountsWhenNoProxyIsUnset) {
  clearProperties();
  platform::Environment env = {{"http_proxy", "envproxy:3128"}, {"NO_PROXY", "repo.test"}};
  EXPECT_FALSE(proxyFor(target("http://repo.test/a.jar"), env));
  EXPECT_TRUE(proxyFor(target("http://other.test/a.jar"), env));
  env["no_proxy"] = "other.test";
  EXPECT_TRUE(proxyFor(target("http://repo.test/a.jar"), env));
  EXPECT_FALSE(proxyFor(target("http://other.test/a.jar"), env));
}

TEST(HttpProxy, ThePropertiesComeFirstThenTheEnvironment) {
  clearProperties();
  platform::Environment env = {{"http_proxy", "http://me:secret@envproxy:3128"}, {"HTTPS_PROXY", "secure:8443"}};
  auto plain = proxyFor(target("http://repo.test/a.jar"), env);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->url, "http://me:secret@envproxy:3128");
  EXPECT_EQ(plain->address, "envproxy:3128");
  EXPECT_EQ(proxyFor(target("https://repo.test/a.jar"), env)->address, "secure:8443");
  // Only the lower-case form counts for http; all_proxy is the fallback, 1080 the default port.
  EXPECT_FALSE(proxyFor(target("http://repo.test/a.jar"), {{"HTTP_PROXY", "upper:1"}}));
  EXPECT_EQ(proxyFor(target("http://repo.test/a.jar"), {{"all_proxy", "every"}})->address, "every:1080");

  SystemProperties::set("http.proxyHost", "configured");
  SystemProperties::set("http.proxyUser", "u");
  SystemProperties::set("http.proxyPassword", "p");
  SystemProperties::set("http.nonProxyHosts", "*.inside|local");
  auto configured = proxyFor(target("http://repo.test/a.jar"), env);
  ASSERT_TRUE(configured);
  EXPECT_EQ(configured->address, "configured:80");
  EXPECT_EQ(configured->user, "u");
  EXPECT_EQ(configured->password, "p");
  EXPECT_FALSE(proxyFor(target("http://repo.inside/a.jar"), env));
  env["no_proxy"] = "repo.test";
  EXPECT_FALSE(proxyFor(target("http://repo.test/a.jar"), env));
  clearProperties();
}

// A proxy address where nothing listens.
class UnreachableProxyTest : public FileCacheTest {
 protected:
  ~UnreachableProxyTest() override {
    clearProperties();
    for (const char* name : {"http_proxy", "no_proxy"}) unsetenv(name);
  }
};

TEST_F(UnreachableProxyTest, TheMessageNamesTheProxyAndNotItsPassword) {
  std::string url = publish("px/a.jar", "direct");
  SystemProperties::set("http.proxyHost", "127.0.0.1");
  SystemProperties::set("http.proxyPort", "9");
  auto c = cache();
  FileResult configured = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(configured));
  EXPECT_THAT(error(configured).message, HasSubstr("download error: cannot reach the proxy 127.0.0.1:9 ("));
  EXPECT_THAT(error(configured).message, HasSubstr(") while downloading " + url));
  EXPECT_EQ(server.totalHits(), 0);

  clearProperties();
  setenv("http_proxy", "http://me:secret@127.0.0.1:9", 1);
  FileResult fromEnvironment = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(fromEnvironment));
  EXPECT_THAT(error(fromEnvironment).message, HasSubstr("cannot reach the proxy 127.0.0.1:9 ("));
  EXPECT_THAT(error(fromEnvironment).message, Not(HasSubstr("secret")));

  // A host that no_proxy exempts is reached directly.
  setenv("no_proxy", "127.0.0.1", 1);
  FileResult direct = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(direct)) << error(direct).message;
  EXPECT_EQ(read(path(direct)), "direct");
}

}  // namespace
}  // namespace resolver
