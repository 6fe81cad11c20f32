#include "resolver/Mirrors.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"
#include "zelk/api/TempFolder.hpp"

namespace resolver {
namespace {

std::vector<std::string> roots(const std::vector<Repository>& repositories) {
  std::vector<std::string> out;
  for (const auto& r : repositories) out.push_back(describe(r));
  return out;
}

TEST(Mirrors, ParsesTheFileFormat) {
  auto mirrors = parseMirrors(
      "central.from=https://repo1.maven.org/maven2/;https://repo.maven.apache.org/maven2\n"
      "central.to=https://mirror.example/m2/\n"
      "central.type=maven\n"
      "all.from=https://a.example\nall.to=https://b.example\n");
  EXPECT_EQ(mirrors, (std::vector<Mirror>{
                         {{"https://a.example"}, "https://b.example", false},
                         {{"https://repo1.maven.org/maven2", "https://repo.maven.apache.org/maven2"},
                          "https://mirror.example/m2",
                          true},
                     }));
  struct Case {
    std::string text, error;
  } errors[] = {
      {"m.to=https://x\n", "Property m.from not found"},
      {"m.from=https://x\n", "Property m.to not found"},
      {"m.from=https://x\nm.to=https://y\nm.type=ivy\n", "Invalid value for property m.type"},
  };
  for (const auto& e : errors) {
    try {
      parseMirrors(e.text);
      ADD_FAILURE() << e.text;
    } catch (const zelk::lang::IllegalArgumentException& failure) {
      EXPECT_EQ(failure.message(), e.error);
    }
  }
}

TEST(Mirrors, ReplaceMatchingRepositories) {
  Authentication secret{"u", std::string("p"), std::nullopt};
  std::vector<Repository> repositories = {
      central(),
      MavenRepository{"https://a.example/sub/repo", secret},
      MavenRepository{"https://a.examplex/repo", std::nullopt},
      MavenRepository{"https://mirror.example/m2", std::nullopt},
  };
  std::vector<Mirror> mirrors = {
      {{"https://repo1.maven.org/maven2"}, "https://mirror.example/m2", true},
      {{"https://a.example"}, "https://b.example", false},
  };
  auto mirrored = applyMirrors(repositories, mirrors);
  EXPECT_EQ(roots(mirrored), (std::vector<std::string>{"https://mirror.example/m2", "https://b.example/sub/repo",
                                                       "https://a.examplex/repo"}));
  EXPECT_FALSE(std::get<MavenRepository>(mirrored[1]).authentication);
  // "*" stands for every Maven repository.
  EXPECT_EQ(roots(applyMirrors({central(), MavenRepository{"https://x.example", std::nullopt}},
                               {{{"*"}, "https://all.example", true}})),
            (std::vector<std::string>{"https://all.example"}));
}

TEST(Mirrors, LoadTheUsersFiles) {
  zelk::api::testing::TempFolder tmp;
  tmp.file("cfg/coursier/mirror.properties", "c.from=https://repo1.maven.org/maven2\nc.to=https://m.example\n");
  tmp.file("extra.properties", "e.from=https://e.example\ne.to=https://f.example\n");
  auto fromConfig = loadMirrors(
      {{"XDG_CONFIG_HOME", (tmp / "cfg").string()}, {"COURSIER_EXTRA_MIRRORS", (tmp / "extra.properties").string()}});
  ASSERT_EQ(fromConfig.size(), 2u);
  EXPECT_EQ(fromConfig[0].to, "https://m.example");
  EXPECT_EQ(fromConfig[1].to, "https://f.example");
  auto named = loadMirrors(
      {{"XDG_CONFIG_HOME", (tmp / "cfg").string()}, {"COURSIER_MIRRORS", (tmp / "extra.properties").string()}});
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].to, "https://f.example");
  EXPECT_TRUE(loadMirrors({{"COURSIER_MIRRORS", (tmp / "none").string()}}).empty());
}

TEST(Mirrors, ParseTheDefinitionsOfTheSharedConfigurationFile) {
  struct Case {
    std::string definition;
    Mirror mirror;
  } cases[] = {
      {"https://m.example/=https://repo1.maven.org/maven2/",
       {{"https://repo1.maven.org/maven2"}, "https://m.example", true}},
      {"maven:https://m.example=*", {{"*"}, "https://m.example", true}},
      {"tree:https://t.example=https://a.example;https://b.example/",
       {{"https://a.example", "https://b.example"}, "https://t.example", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseMirrorDefinition(c.definition), c.mirror) << c.definition;
  for (std::string bad : {"https://m.example", "=https://a.example", "https://m.example=;", "tree:"}) {
    try {
      parseMirrorDefinition(bad);
      ADD_FAILURE() << bad;
    } catch (const zelk::lang::IllegalArgumentException& failure) {
      EXPECT_EQ(failure.message(), "Invalid mirror definition '" + bad + "', expected 'dest=source1;source2;...'");
    }
  }
}

TEST(Mirrors, ThoseOfTheSharedConfigurationFileComeFirst) {
  zelk::api::testing::TempFolder tmp;
  auto config = tmp.file("config.json", R"({"repositories": {"mirrors": ["https://first.example=*"]}})");
  tmp.file("mirrors.properties", "c.from=https://repo1.maven.org/maven2\nc.to=https://second.example\n");
  auto mirrors =
      loadMirrors({{"SCALA_CLI_CONFIG", config.string()}, {"COURSIER_MIRRORS", (tmp / "mirrors.properties").string()}});
  ASSERT_EQ(mirrors.size(), 2u);
  EXPECT_EQ(roots(applyMirrors({central()}, mirrors)), std::vector<std::string>{"https://first.example"});
  tmp.file("config.json", R"({"repositories": {"mirrors": ["no equals sign"]}})");
  EXPECT_THROW(loadMirrors({{"SCALA_CLI_CONFIG", config.string()}}), zelk::lang::IllegalArgumentException);
}

}  // namespace
}  // namespace resolver
