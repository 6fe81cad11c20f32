#include "resolver/maven/Interpolation.hpp"

#include <gtest/gtest.h>

#include "resolver/maven/Resolve.hpp"

namespace resolver::maven {
namespace {

TEST(InterpolationTest, ExpandsNestedNamesAndKeepsUnknownOnes) {
  PropertyMap properties{{"a", "${b}-${b}"}, {"b", "x"}, {"self", "${self}"}};
  PropertyMap environment{{"HOME", "/home/u"}};
  Interpolation interp({&properties}, &environment, "g:m:1");
  EXPECT_EQ(interp("${a}/${env.HOME}/${nope}"), "x-x//home/u/${nope}");
  EXPECT_THROW(interp("${self}"), ResolutionError);
}

TEST(InterpolationTest, APropertyThatDoublesAtEachLevelIsRefused) {
  // Twenty-two levels of "${p}${p}" would expand to 64 MiB: a crafted POM
  // must not be able to make resolution eat the memory of the machine.
  PropertyMap properties{{"p0", std::string(16, 'x')}};
  for (int i = 1; i <= 22; ++i) {
    std::string previous = "${p" + std::to_string(i - 1) + "}";
    properties["p" + std::to_string(i)] = previous + previous;
  }
  Interpolation interp({&properties}, nullptr, "g:m:1");
  try {
    interp("${p22}");
    FAIL() << "expanded";
  } catch (const ResolutionError& e) {
    EXPECT_NE(e.toString().find("g:m:1"), std::string::npos) << e.toString();
  }
}

}  // namespace
}  // namespace resolver::maven
