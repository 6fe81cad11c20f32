#include "resolver/Credentials.hpp"

#include <gtest/gtest.h>

#include "zelk/lang/Throwable.hpp"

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
