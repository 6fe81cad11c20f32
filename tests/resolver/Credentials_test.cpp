#include "resolver/Credentials.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

namespace resolver {
namespace {

TEST(Credentials, ParsesTheInlineForm) {
  auto all = parseCredentials("  \nrepo.example.com alice:s3cr:et\n  other(My Realm) bob:pw\n");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].host, "repo.example.com");
  EXPECT_EQ(all[0].authentication.user, "alice");
  EXPECT_EQ(all[0].authentication.password, "s3cr:et");
  EXPECT_EQ(all[1].authentication.realm, "My Realm");
  EXPECT_THROW(parseCredentials("no-password-here"), zelk::lang::IllegalArgumentException);
}

TEST(Credentials, TheRealmEndsAtTheLastParenthesisThatAUserFollows) {
  struct Case {
    std::string entry;
    std::optional<std::string> host, realm, user, password;  // no host: malformed
  } cases[] = {
      {"h(a) b) u:p", "h", "a) b", "u", "p"},
      {"h(a)  u c:p:q", "h", "a", "u c", "p:q"},
      {"h u:", "h", std::nullopt, "u", ""},
      {"h() u:p", "h", "", "u", "p"},
      {"a.B-9 u:p", "a.B-9", std::nullopt, "u", "p"},
      {"h(r)u:p", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"h(r u:p", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"h  :p", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"h(r) u", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"h_x u:p", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"h u\rx:p", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    if (!c.host) {
      EXPECT_THROW(parseCredentials(c.entry), zelk::lang::IllegalArgumentException) << c.entry;
      continue;
    }
    auto all = parseCredentials(c.entry);
    ASSERT_EQ(all.size(), 1u) << c.entry;
    EXPECT_EQ(all[0].host, *c.host) << c.entry;
    EXPECT_EQ(all[0].authentication.realm, c.realm) << c.entry;
    EXPECT_EQ(all[0].authentication.user, *c.user) << c.entry;
    EXPECT_EQ(all[0].authentication.password, c.password) << c.entry;
  }
}

TEST(Credentials, LongEntriesParseWithoutDeepRecursion) {
  const std::string longText(200000, 'x');
  auto all = parseCredentials("h(" + longText + ") u:" + longText);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].authentication.realm->size(), longText.size());
  EXPECT_EQ(all[0].authentication.password->size(), longText.size());
  EXPECT_THROW(parseCredentials("h(" + std::string(200000, ')') + "u:p"), zelk::lang::IllegalArgumentException);
}

TEST(Credentials, MatchHostSchemeAndRealm) {
  DirectCredentials c;
  c.host = "repo.example.com";
  c.authentication = {"alice", std::string("pw"), std::nullopt};
  EXPECT_TRUE(c.autoMatches("https://repo.example.com/x", std::nullopt));
  EXPECT_TRUE(c.autoMatches("https://REPO.example.com:8443/x", std::nullopt));
  EXPECT_FALSE(c.autoMatches("http://repo.example.com/x", std::nullopt));  // https only
  EXPECT_FALSE(c.autoMatches("https://other.example.com/x", std::nullopt));
  c.authentication.httpsOnly = false;
  EXPECT_TRUE(c.autoMatches("http://repo.example.com/x", std::nullopt));
  c.authentication.realm = "R";
  EXPECT_TRUE(c.autoMatches("http://repo.example.com/x", std::string("R")));
  EXPECT_FALSE(c.autoMatches("http://repo.example.com/x", std::string("S")));
  c.matchHost = false;
  EXPECT_FALSE(c.autoMatches("http://repo.example.com/x", std::nullopt));
}

}  // namespace
}  // namespace resolver
