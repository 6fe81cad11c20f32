#include "resolver/CacheSettings.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/api/TempFolder.hpp"

namespace resolver {
namespace {

using namespace std::chrono;

TEST(CacheSettings, ParsesDurations) {
  struct Case {
    std::string text;
    std::optional<Ttl> expected;
  } cases[] = {
      {"24 hours", Ttl{hours(24)}},
      {"5 min", Ttl{minutes(5)}},
      {"10s", Ttl{seconds(10)}},
      {"0s", Ttl{nanoseconds(0)}},
      {"0", Ttl{nanoseconds(0)}},
      {"000", Ttl{nanoseconds(0)}},
      {"1.5d", Ttl{hours(36)}},
      {" 2 ms ", Ttl{milliseconds(2)}},
      {"Inf", Ttl{}},
      {"+Inf", Ttl{}},
      {"PlusInf", Ttl{}},
      {"10", std::nullopt},
      {"soon", std::nullopt},
      {"5 fortnights", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDuration(c.text), c.expected) << c.text;
}

TEST(CacheSettings, ParsesModes) {
  using P = CachePolicy;
  EXPECT_EQ(parseModes("offline"), (std::vector<PolicyEntry>{{P::LocalOnly}}));
  EXPECT_EQ(parseModes("local, missing"), (std::vector<PolicyEntry>{{P::LocalOnlyIfValid}, {P::FetchMissing}}));
  EXPECT_EQ(parseModes("default"), defaultPolicies());
  EXPECT_EQ(parseModes("force-no-changing"), (std::vector<PolicyEntry>{{P::ForceDownload, true}}));
  EXPECT_EQ(parseModes("offline,bogus"), std::nullopt);
  EXPECT_EQ(parseModes(" , "), std::vector<PolicyEntry>{});
}

TEST(CacheSettings, ReadsItsEnvironment) {
  zelk::api::testing::TempFolder tmp;
  platform::Environment env = {{"COURSIER_CACHE", (tmp / "c").string()},
                               {"COURSIER_TTL", "5 min"},
                               {"COURSIER_MODE", "offline"},
                               {"COURSIER_CREDENTIALS", "example.org alice:secret"}};
  auto settings = CacheSettings::fromEnvironment(env);
  EXPECT_EQ(settings.location, tmp / "c");
  EXPECT_EQ(settings.ttl, Ttl{minutes(5)});
  EXPECT_EQ(settings.policies, (std::vector<PolicyEntry>{{CachePolicy::LocalOnly}}));
  ASSERT_EQ(settings.credentials.size(), 1u);
  EXPECT_EQ(settings.credentials[0].host, "example.org");

  // Values that do not parse are ignored: the defaults stand.
  auto fallback = CacheSettings::fromEnvironment({{"COURSIER_TTL", "later"},
                                                  {"COURSIER_MODE", "nope"},
                                                  {"XDG_CACHE_HOME", (tmp / "xdg").string()},
                                                  {"XDG_CONFIG_HOME", (tmp / "cfg").string()}});
  EXPECT_EQ(fallback.ttl, Ttl{hours(24)});
  EXPECT_EQ(fallback.policies, defaultPolicies());
  EXPECT_EQ(fallback.location, tmp / "xdg/coursier/v1");
}

TEST(CacheSettings, CredentialsComeFromTheConfigFolderWhenNotGiven) {
  zelk::api::testing::TempFolder tmp;
  tmp.file("cfg/coursier/credentials.properties",
           "repo.host=repo.example.com\nrepo.username=bob\nrepo.password=pw\nrepo.https-only=true\n");
  tmp.file("cfg/coursier/credentials/extra.properties", "x.host=other.example.com\nx.username=u\nx.password=p\n");
  tmp.file("cfg/coursier/credentials/.hidden.properties", "y.host=hidden\ny.username=u\ny.password=p\n");
  auto settings = CacheSettings::fromEnvironment({{"XDG_CONFIG_HOME", (tmp / "cfg").string()}});
  ASSERT_EQ(settings.credentials.size(), 2u);
  EXPECT_EQ(settings.credentials[0].host, "repo.example.com");
  EXPECT_TRUE(settings.credentials[0].authentication.httpsOnly);
  EXPECT_EQ(settings.credentials[1].host, "other.example.com");

  tmp.file("inline.properties", "z.host=z.example\nz.username=zed\nz.password=p\n");
  auto fromFile =
      CacheSettings::fromEnvironment({{"COURSIER_CREDENTIALS", "  file:" + (tmp / "inline.properties").string()}});
  ASSERT_EQ(fromFile.credentials.size(), 1u);
  EXPECT_EQ(fromFile.credentials[0].authentication.user, "zed");
}

}  // namespace
}  // namespace resolver
