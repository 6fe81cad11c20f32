/*
 * Checks as tables how a mapping and the set of active configurations become the list asked of a
 * dependency, then how wanted lists parse and match.
 */
#include "resolver/ivy/ConfMapping.hpp"

#include <gmock/gmock.h>

namespace resolver::ivy {
namespace {

TEST(IvyConfMapping, MapsTheActiveConfigurationsOfTheDeclaringModule) {
  struct Case {
    std::string mapping;
    std::set<std::string> active;
    std::string expected;
  };
  // Only the left side of an arrow is held against the active set, so test->default gives nothing
  // although default is active. A name without an arrow maps to itself, and @ stands for each
  // active name.
  const std::vector<Case> cases = {
      {"compile->default(compile)", {"compile"}, "default(compile)"},
      {"compile->default(compile)", {"runtime"}, ""},
      {"test->default", {"default", "runtime", "compile"}, ""},
      {"runtime", {"runtime", "compile"}, "runtime"},
      {"compile;runtime", {"runtime", "compile"}, "compile,runtime"},
      {"*->@", {"compile", "runtime"}, "compile,runtime"},
      {"*->*", {"default"}, "*"},
      {"compile->compile(*),master(*);runtime->runtime(*)", {"compile", "runtime"}, "compile(*),master(*),runtime(*)"},
      {" a , b -> x ; c -> y , z ", {"c"}, "y,z"},
      {"a->x;b->x", {"a", "b"}, "x"},
      {"", {"compile"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mappedConfigurations(c.mapping, c.active, "org.x:m:1"), c.expected) << c.mapping;
}

TEST(IvyConfMapping, WantedListsKeepTheirFallbacks) {
  EXPECT_EQ(parseWanted("compile(*), master(*),runtime"),
            (std::vector<WantedConfiguration>{{"compile", "*"}, {"master", "*"}, {"runtime", ""}}));
  // An empty list matches every configuration; otherwise a star or one shared name is enough.
  EXPECT_TRUE(inConfigurations({}, {"x"}));
  EXPECT_TRUE(inConfigurations({"a", "*"}, {"x"}));
  EXPECT_TRUE(inConfigurations({"a", "x"}, {"x"}));
  EXPECT_FALSE(inConfigurations({"a"}, {"x"}));
}

}  // namespace
}  // namespace resolver::ivy
