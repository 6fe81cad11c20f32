#include "resolver/maven/Interpolation.hpp"

#include <gtest/gtest.h>

#include "resolver/maven/Fixtures.hpp"
#include "resolver/maven/FolderSource.hpp"
#include "resolver/maven/graph/Resolve.hpp"

namespace resolver::maven {
namespace {

TEST(InterpolationTest, ExpandsNestedNamesAndKeepsUnknownOnes) {
  PropertyMap properties{{"a", "${b}-${b}"}, {"b", "x"}, {"self", "${self}"}};
  Interpolation interp({&properties}, "g:m:1");
  EXPECT_EQ(interp("${a}/${env.HOME}/${nope}"), "x-x/${env.HOME}/${nope}");
  EXPECT_THROW(interp("${self}"), ResolutionError);
  // A value expanded once stands until the tables are said to have changed.
  properties["b"] = "y";
  EXPECT_EQ(interp("${a}"), "x-x");
  interp.forget();
  EXPECT_EQ(interp("${a}"), "y-y");
}

// Each level names the one below twice and adds nothing: the text stays
// empty, while expanding the names anew at each use would take 2^40 steps.
TEST(InterpolationTest, EmptyValuesThatDoubleAtEachLevelAreExpandedOnce) {
  PropertyMap properties{{"p0", ""}};
  for (int i = 1; i <= 40; ++i) {
    std::string previous = "${p" + std::to_string(i - 1) + "}";
    properties["p" + std::to_string(i)] = previous + previous;
  }
  Interpolation interp({&properties}, "g:m:1");
  EXPECT_EQ(interp("1${p40}"), "1");
  EXPECT_EQ(interp("${p40}${p40}-${p39}"), "-");
}

TEST(InterpolationTest, APropertyThatDoublesAtEachLevelIsRefused) {
  // Twenty-two levels of "${p}${p}" would expand to 64 MiB: a crafted POM
  // must not be able to make resolution eat the memory of the machine.
  PropertyMap properties{{"p0", std::string(16, 'x')}};
  for (int i = 1; i <= 22; ++i) {
    std::string previous = "${p" + std::to_string(i - 1) + "}";
    properties["p" + std::to_string(i)] = previous + previous;
  }
  Interpolation interp({&properties}, "g:m:1");
  try {
    interp("${p22}");
    FAIL() << "expanded";
  } catch (const ResolutionError& e) {
    EXPECT_NE(e.toString().find("g:m:1"), std::string::npos) << e.toString();
  }
}

// One value is bounded on its own, before the POM's whole expansion is: a
// value just under 1 MiB expands, one of twice that fails by the bound on one
// value, whatever the POM's other values.
TEST(InterpolationTest, OneValueExpandsToAtMostOneMebibyte) {
  PropertyMap properties{{"p0", std::string(15, 'x')}};
  for (int i = 1; i <= 24; ++i) {
    std::string previous = "${p" + std::to_string(i - 1) + "}";
    properties["p" + std::to_string(i)] = previous + previous;
  }
  EXPECT_EQ(Interpolation({&properties}, "g:m:1")("${p16}").size(), 15u << 16);
  for (const char* name : {"${p17}", "${p24}"}) {
    try {
      Interpolation({&properties}, "g:m:1")(name);
      ADD_FAILURE() << name << " expanded";
    } catch (const ResolutionError& e) {
      EXPECT_EQ(e.message().value_or("").rfind("The properties of g:m:1 expand to more than 1048576 characters", 0), 0u)
          << name << ": " << e.toString();
    }
  }
}

// Properties that build a value of `kib` KiB from eight-fold repeats, within
// the bound on one value, as <big>.
std::string bigProperty(int kib) {
  std::string props = "<properties><p0>" + std::string(128, 'x') + "</p0>";
  for (int level = 1; level <= 2; ++level) {
    std::string previous = "${p" + std::to_string(level - 1) + "}";
    std::string repeated;
    for (int i = 0; i < 8; ++i) repeated += previous;
    props += "<p" + std::to_string(level) + ">" + repeated + "</p" + std::to_string(level) + ">";
  }
  std::string big;
  for (int i = 0; i < kib / 8; ++i) big += "${p2}";  // p2 is 8 KiB
  return props + "<big>" + big + "</big></properties>";
}

// Profiles that each look at <big>: its whole value is expanded, and dropped.
std::string profilesReadingBig(int count) {
  std::string profiles = "<profiles>";
  for (int i = 0; i < count; ++i)
    profiles += "<profile><id>p" + std::to_string(i) +
                "</id><activation><property><name>big</name><value>no</value></property></activation></profile>";
  return profiles + "</profiles>";
}

// Each value stays within its bound, yet one small POM, or many together,
// would expand to gigabytes.
TEST(InterpolationTest, TheExpansionOfAPomAndOfAResolutionIsBoundedAsAWhole) {
  testing::FixtureRepo repo;
  testing::FolderSource source;
  auto jar = [&](const std::string& coordinates, const std::string& body) {
    repo.pom(coordinates, "<packaging>jar</packaging>" + body);
  };
  auto failure = [&](const std::string& coordinates) {
    std::vector<std::string> p = testing::parts(coordinates);
    Params params;
    params.systemProperties = std::map<std::string, std::string>{};
    try {
      resolve({{p[0], p[1], p[2], "", "", {}}}, {repo.root()}, source, params);
    } catch (const ResolutionError& e) {
      return e.message().value_or("");
    }
    return std::string("no failure");
  };
  std::vector<std::string> managedBig;
  for (int i = 0; i < 40; ++i) managedBig.push_back(testing::dep("org.x:m" + std::to_string(i) + ":${big}"));
  jar("org.x:wide:1", bigProperty(512) + testing::managed(managedBig));
  EXPECT_EQ(failure("org.x:wide:1"), "The properties of org.x:wide:1 expand to more than 16777216 characters in all");

  std::vector<std::string> many;
  for (int i = 0; i < 22; ++i) {
    std::string name = "org.x:heavy" + std::to_string(i) + ":1";
    jar(name, bigProperty(512) + profilesReadingBig(24));  // 12 MiB each
    many.push_back(name);
  }
  jar("org.x:all:1", testing::deps(many));
  std::string failed = failure("org.x:all:1");
  std::string bound = "The properties of the POMs of this resolution expand to more than 268435456 characters in all";
  EXPECT_EQ(failed.rfind(bound + ", at org.x:heavy", 0), 0u) << failed;
}

}  // namespace
}  // namespace resolver::maven
