#include "resolver/SharedConfig.hpp"

#include <gmock/gmock.h>

#include <sstream>

#include "resolver/CacheSettings.hpp"
#include "zelk/api/TempFolder.hpp"

namespace resolver {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(SharedConfig, ReadsCredentialsMirrorsAndProxy) {
  zelk::api::testing::TempFolder tmp;
  // The first credentials entry leaves out the optional keys and the second sets them, which puts
  // defaults beside explicit values. The 7 among the mirrors is not a string and "other" is not a
  // known key; both are dropped without a warning.
  auto file = tmp.file("config.json", R"({
    "repositories": {
      "default": ["central"],
      "credentials": [
        {"host": "repo.example", "user": "alice", "password": "s3cret"},
        {"host": "other.example", "user": "bob", "password": "pw", "realm": "R",
         "matchHost": false, "httpsOnly": true, "passOnRedirect": true}
      ],
      "mirrors": ["https://m.example=https://repo1.maven.org/maven2", 7]
    },
    "httpProxy": {"address": "http://proxy.example:3128", "user": "me", "password": "pp"},
    "other": {"ignored": true}
  })");
  std::ostringstream warnings;
  SharedConfig config = readSharedConfig(file, warnings);
  EXPECT_EQ(config.defaultRepositories, std::vector<std::string>{"central"});
  // Left out, the keys give no realm, httpsOnly and passOnRedirect false, and matchHost true, the
  // last value here. The first of the three inner flags is true for both entries, as no key in the
  // file sets it.
  DirectCredentials alice{"repo.example", {"alice", std::string("s3cret"), std::nullopt, true, false, false}, true};
  DirectCredentials bob{"other.example", {"bob", std::string("pw"), std::string("R"), true, true, true}, false};
  EXPECT_EQ(config.credentials, (std::vector<DirectCredentials>{alice, bob}));
  EXPECT_EQ(config.mirrors, std::vector<std::string>{"https://m.example=https://repo1.maven.org/maven2"});
  // Must stop the test when the proxy is absent, since the next lines dereference it.
  ASSERT_TRUE(config.httpProxy);
  EXPECT_EQ(config.httpProxy->address, "http://proxy.example:3128");
  EXPECT_EQ(config.httpProxy->user, "me");
  EXPECT_EQ(config.httpProxy->password, "pp");
  EXPECT_EQ(warnings.str(), "");
}

TEST(SharedConfig, LeavesOutCredentialsOfTheWrongShapeWithoutShowingThem) {
  zelk::api::testing::TempFolder tmp;
  auto file = tmp.file("config.json", R"({"repositories": {"credentials": [
      "host user:leaked1",
      {"user": "u", "password": "leaked2"},
      {"host": "h", "user": "u", "password": 42},
      {"host": "h", "user": "u", "password": "leaked3", "httpsOnly": "yes"},
      {"host": "kept.example", "user": "u", "password": "pw"}
    ]}})");
  std::ostringstream warnings;
  SharedConfig config = readSharedConfig(file, warnings);
  ASSERT_EQ(config.credentials.size(), 1u);
  EXPECT_EQ(config.credentials[0].host, "kept.example");
  std::string expected;
  for (const char* line :
       {"1 of repositories.credentials in %: not an object", "2 of repositories.credentials in %: it names no \"host\"",
        "3 of repositories.credentials in %: \"password\" is not a string",
        "4 of repositories.credentials in %: \"httpsOnly\" is not true or false"}) {
    std::string text = line;
    expected += "Warning: ignoring entry " + text.replace(text.find('%'), 1, file.string()) + "\n";
  }
  EXPECT_EQ(warnings.str(), expected);
  EXPECT_THAT(warnings.str(), Not(HasSubstr("leaked")));
}

TEST(SharedConfig, AMissingOrForeignFileHoldsNothing) {
  zelk::api::testing::TempFolder tmp;
  // One stream collects the warnings of all the rounds and of the absent file, so the single check
  // at the end covers them all.
  std::ostringstream warnings;
  // In turn: text that is not JSON, an array at the top, a wrong type with an empty proxy address,
  // and null for both lists. All of them read as an empty configuration.
  for (const char* content : {"{not json", "[1, 2]", R"({"repositories": "central", "httpProxy": {"address": ""}})",
                              R"({"repositories": {"default": null, "credentials": null}})"}) {
    SharedConfig config = readSharedConfig(tmp.file("config.json", content), warnings);
    EXPECT_FALSE(config.defaultRepositories) << content;
    EXPECT_TRUE(config.credentials.empty()) << content;
    EXPECT_TRUE(config.mirrors.empty()) << content;
    EXPECT_FALSE(config.httpProxy) << content;
  }
  EXPECT_TRUE(readSharedConfig(tmp / "absent.json", warnings).credentials.empty());
  EXPECT_EQ(warnings.str(), "");
}

TEST(SharedConfig, ItsCredentialsComeBeforeTheOtherSources) {
  zelk::api::testing::TempFolder tmp;
  auto file = tmp.file("config.json", R"({"repositories": {"credentials": [
      {"host": "repo.example", "user": "from-config", "password": "a"}]}})");
  // Both sources have an entry for repo.example, so the user that is picked shows which one takes
  // precedence.
  tmp.file("conf/credentials.properties", "x.host=repo.example\nx.username=from-file\nx.password=b\n");
  CacheSettings settings = CacheSettings::fromEnvironment(
      {{"SCALA_CLI_CONFIG", file.string()}, {"COURSIER_CONFIG_DIR", (tmp / "conf").string()}});
  ASSERT_EQ(settings.credentials.size(), 2u);
  EXPECT_EQ(matchingCredentials(settings.credentials, "https://repo.example/x")->user, "from-config");
  // Here the second source is the variable's own text, written as host, space, user:password. It
  // too is added after the entries of the file.
  settings = CacheSettings::fromEnvironment(
      {{"SCALA_CLI_CONFIG", file.string()}, {"COURSIER_CREDENTIALS", "repo.example inline:c"}});
  ASSERT_EQ(settings.credentials.size(), 2u);
  EXPECT_EQ(settings.credentials[0].authentication.user, "from-config");
  EXPECT_EQ(settings.credentials[1].authentication.user, "inline");
}

}  // namespace
}  // namespace resolver
