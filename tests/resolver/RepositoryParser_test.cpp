#include "resolver/RepositoryParser.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/SystemProperties.hpp"
#include "resolver/DefaultRepositories.hpp"
#include "zelk/api/TempFolder.hpp"

namespace resolver {
namespace {

using platform::SystemProperties;

std::string rootOf(const std::string& text) {
  auto parsed = parseRepository(text);
  if (auto* error = std::get_if<std::string>(&parsed)) return "error: " + *error;
  return describe(std::get<Repository>(parsed));
}

TEST(RepositoryParser, KnowsTheShortNamesAndUrls) {
  SystemProperties::set("user.home", "/home/u");
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"central", "https://repo1.maven.org/maven2"},
      {"central:maven-snapshots", "https://central.sonatype.com/repository/maven-snapshots"},
      {"sonatype:releases", "https://oss.sonatype.org/content/repositories/releases"},
      {"sonatype-s01:snapshots", "https://s01.oss.sonatype.org/content/repositories/snapshots"},
      {"bintray:scalacenter/releases", "https://dl.bintray.com/scalacenter/releases"},
      {"typesafe:releases", "https://repo.typesafe.com/typesafe/releases"},
      {"typesafe:ivy-releases",
       "ivy:https://repo.typesafe.com/typesafe/ivy-releases/" + std::string(kIvyDefaultPattern)},
      {"sbt-maven:releases", "https://repo.scala-sbt.org/scalasbt/maven-releases"},
      {"scala-nightlies", "https://scala-ci.typesafe.com/artifactory/scala-integration"},
      {"jitpack", "https://jitpack.io"},
      {"clojars", "https://repo.clojars.org"},
      {"google", "https://maven.google.com"},
      {"gcs-eu", "https://maven-central-eu.storage-download.googleapis.com/maven2"},
      {"apache:snapshots", "https://repository.apache.org/content/repositories/snapshots"},
      {"m2Local", "file:/home/u/.m2/repository"},
      {"ivy2Local", "ivy:file:/home/u/.ivy2/local/" + std::string(kIvyDefaultPattern)},
      {"https://repo.example.com/maven/", "https://repo.example.com/maven"},
      {"file:/srv/repo", "file:/srv/repo"},
      {"ivy:file:/srv/ivy/[defaultPattern]", "ivy:file:/srv/ivy/" + std::string(kIvyDefaultPattern)},
      {"foo", "error: Error parsing URL foo (no protocol: foo)"},
      {"xyz://host/repo", "error: Error parsing URL xyz://host/repo (unknown protocol: xyz)"},
      {"ivy:${no.such.property}/[defaultPattern]", "error: Property(ies) not found: no.such.property"},
      // A password never shows in an error.
      {"xyz://alice:s3cret@host/repo", "error: Error parsing URL xyz://alice:****@host/repo (unknown protocol: xyz)"},
      {"alice:s3cret@host/repo", "error: Error parsing URL alice:****@host/repo (unknown protocol: alice)"},
  };
  for (const auto& c : cases) EXPECT_EQ(rootOf(c.text), c.expected) << c.text;
  SystemProperties::remove("user.home");
}

TEST(RepositoryParser, CredentialsInAUrlBelongToTheRepository) {
  auto parsed = std::get<Repository>(parseRepository("https://alice:pw@repo.example.com/m2"));
  const auto& maven = std::get<MavenRepository>(parsed);
  EXPECT_EQ(maven.root, "https://repo.example.com/m2");
  ASSERT_TRUE(maven.authentication);
  EXPECT_EQ(maven.authentication->user, "alice");
  EXPECT_EQ(maven.authentication->password, "pw");
  EXPECT_FALSE(maven.authentication->optional);
  EXPECT_TRUE(maven.authentication->httpsOnly);
}

TEST(RepositoryParser, APathStandsForItsFolder) {
  zelk::api::testing::TempFolder tmp;
  tmp.mkdirs("repo");
  auto file = tmp.file("plain.txt", "x");
  EXPECT_EQ(rootOf((tmp / "repo").string()), "file:" + (tmp / "repo").string());
  EXPECT_EQ(rootOf(file.string()), "error: Error parsing URL " + file.string() + " (no protocol: " + file.string() +
                                       "), and " + file.string() + " not a directory");
}

TEST(RepositoryParser, CollectsEveryError) {
  auto parsed = parseRepositories({"central", "foo", "bar"});
  ASSERT_EQ(parsed.index(), 1u);
  EXPECT_EQ(std::get<1>(parsed), (std::vector<std::string>{"Error parsing URL foo (no protocol: foo)",
                                                           "Error parsing URL bar (no protocol: bar)"}));
  auto ok = parseRepositories({"jitpack", "central"});
  ASSERT_EQ(ok.index(), 0u);
  EXPECT_EQ(std::get<0>(ok).size(), 2u);
}

TEST(RepositoryParser, MasksAPasswordAtTheStartOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://u:p@h/x", "https://u:****@h/x"},
      {"u:p:q@h", "u:****@h"},
      {"https://h/a:b@c", "https://h/a:b@c"},
      {"https://u:@h", "https://u:@h"},
      {"x@y:p@h", "x@y:p@h"},
      {"a/b//u:p@h", "a/b//u:p@h"},
      {"//u:p@h", "//u:****@h"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(maskedCredentials(text), shown) << text;
}

// Texts far longer than any real repository still get their ordinary answer.
TEST(RepositoryParser, VeryLongTextsGetTheirUsualAnswer) {
  const std::string longName(200000, 'a');
  EXPECT_EQ(rootOf(longName), "error: Error parsing URL " + longName + " (no protocol: " + longName + ")");
  EXPECT_EQ(rootOf("xyz://u:" + longName + "@h"), "error: Error parsing URL xyz://u:****@h (unknown protocol: xyz)");
  EXPECT_EQ(rootOf("ivy:${" + longName + "}/[defaultPattern]"), "error: Property(ies) not found: " + longName);
  SystemProperties::set("p", "file:/p");
  EXPECT_EQ(rootOf("ivy:${p}/" + longName + "/[defaultPattern]"),
            "ivy:file:/p/" + longName + "/" + std::string(kIvyDefaultPattern));
  SystemProperties::remove("p");
  std::ostringstream warnings;
  std::string spaced;
  for (int i = 0; i < 20000; ++i) spaced += "central \t ";
  EXPECT_EQ(defaultRepositories({{"COURSIER_REPOSITORIES", spaced}}, warnings).size(), 20000u);
  EXPECT_EQ(defaultRepositories({{"COURSIER_REPOSITORIES", "central" + std::string(200000, '|') + "jitpack"}}, warnings)
                .size(),
            2u);
}

TEST(DefaultRepositories, ComeFromTheEnvironmentThenThePropertyThenTheBuiltInList) {
  std::ostringstream warnings;
  auto describeAll = [](const std::vector<Repository>& repositories) {
    std::vector<std::string> out;
    for (const auto& r : repositories) out.push_back(describe(r));
    return out;
  };
  auto builtIn = describeAll({ivy2Local(), central()});
  EXPECT_EQ(describeAll(defaultRepositories({}, warnings)), builtIn);
  EXPECT_EQ(describeAll(defaultRepositories({{"COURSIER_REPOSITORIES", "jitpack|https://r.example/m2"}}, warnings)),
            (std::vector<std::string>{"https://jitpack.io", "https://r.example/m2"}));
  EXPECT_EQ(describeAll(defaultRepositories({{"COURSIER_REPOSITORIES", " jitpack  default "}}, warnings)),
            (std::vector<std::string>{"https://jitpack.io", builtIn[0], builtIn[1]}));
  EXPECT_EQ(describeAll(defaultRepositories({{"COURSIER_REPOSITORIES", "   "}}, warnings)), builtIn);
  EXPECT_EQ(warnings.str(), "");

  SystemProperties::set("coursier.repositories", "clojars");
  EXPECT_EQ(describeAll(defaultRepositories({{"COURSIER_REPOSITORIES", "central|nope"}}, warnings)),
            (std::vector<std::string>{"https://repo.clojars.org"}));
  EXPECT_EQ(warnings.str(),
            "Ignoring environment variable COURSIER_REPOSITORIES, error parsing repositories from it:\n"
            "  Error parsing URL nope (no protocol: nope)\n");
  SystemProperties::remove("coursier.repositories");
}

TEST(DefaultRepositories, TheSharedConfigurationFileComesBeforeTheBuiltInList) {
  zelk::api::testing::TempFolder tmp;
  std::ostringstream warnings;
  auto config = tmp.file("config.json", R"({"repositories":{"default":["jitpack","https://r.example/m2/"]}})");
  auto first = [&](const platform::Environment& env) { return describe(defaultRepositories(env, warnings).front()); };
  EXPECT_EQ(sharedConfigFile({{"SCALA_CLI_CONFIG", config.string()}}), config);
  EXPECT_EQ(sharedConfigFile({{"XDG_DATA_HOME", "/d"}}), std::filesystem::path("/d/scalacli/secrets/config.json"));
  auto listed = defaultRepositories({{"SCALA_CLI_CONFIG", config.string()}}, warnings);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(describe(listed[0]), "https://jitpack.io");
  EXPECT_EQ(describe(listed[1]), "https://r.example/m2");
  EXPECT_EQ(first({{"SCALA_CLI_CONFIG", config.string()}, {"COURSIER_REPOSITORIES", "clojars"}}),
            "https://repo.clojars.org");
  tmp.file("broken.json", "{not json");
  EXPECT_EQ(first({{"SCALA_CLI_CONFIG", (tmp / "broken.json").string()}}), describe(ivy2Local()));
  EXPECT_EQ(warnings.str(), "");
}

}  // namespace
}  // namespace resolver
