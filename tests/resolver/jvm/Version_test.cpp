/*
 * Pins down how versions compare and which of them an interval or a prefix contains. Intervals
 * build on the comparison, so equal spellings such as 17 and 17.0.0 must also fall on the same
 * side of a bound.
 */
#include "resolver/jvm/Version.hpp"

#include <gtest/gtest.h>

namespace resolver::jvm {
namespace {

TEST(VersionTest, OrdersLikeTheResolver) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Components compare as numbers, so 1.9 is below 1.10. Qualifiers rank alpha, beta, rc, the
  // plain release, then sp. "max" lies above 25.0.4 yet below 26, and the last pair does not fit
  // in 32 bits.
  for (const Case& c : {Case{"1.0", "1.1"}, {"1.9", "1.10"}, {"8.0-302", "8.0.312"}, {"21.0.4", "21.0.12"},
                        {"25", "25.0.1"}, {"1.1-rc", "1.1"}, {"1.1-beta", "1.1-rc"}, {"1.1-alpha", "1.1-beta"},
                        {"1.1-snapshot", "1.1"}, {"1.1", "1.1-sp"}, {"1.1-rc", "1.1.1"}, {"25.max", "26"},
                        {"25.0.4", "25.max"}, {"99999999999", "100000000000"}}) {
    EXPECT_LT(Version(c.lower).compare(Version(c.higher)), 0) << c.lower << " < " << c.higher;
    EXPECT_GT(Version(c.higher).compare(Version(c.lower)), 0) << c.higher << " > " << c.lower;
  }
  // Trailing zeros, leading zeros and a "+build" suffix make no difference.
  for (auto [a, b] : {std::pair{"1.0", "1.0.0"}, {"1", "1.0.0.0"}, {"1.0+build5", "1.0"}, {"01.2", "1.2"},
                      {"1-0", "1.0"}, {"1-rc", "1.0-rc"}}) {
    EXPECT_EQ(Version(a).compare(Version(b)), 0) << a << " == " << b;
  }
}

TEST(VersionTest, IntervalsAndPrefixes) {
  struct Case {
    const char* interval;
    const char* version;
    bool inside;
  };
  for (const Case& c : {Case{"[21,22)", "21.0.4", true}, {"[21,22)", "22", false}, {"(21,22]", "21", false},
                        {"(21,22]", "22", true}, {"[1,)", "8.0", true}, {"(,17]", "17.0.0", true},
                        {"(,17]", "17.0.1", false}, {"[17]", "17.0", true}, {"[17]", "17.1", false}}) {
    auto parsed = VersionInterval::parse(c.interval);
    ASSERT_TRUE(parsed) << c.interval;
    EXPECT_EQ(parsed->contains(Version(c.version)), c.inside) << c.version << " in " << c.interval;
  }
  // Among these are reversed bounds, a single version in round brackets and three bounds.
  for (const char* bad : {"21", "[", "[21", "[22,21]", "(21)", "[1,2,3]", "[[1,2]"})
    EXPECT_FALSE(VersionInterval::parse(bad)) << bad;

  // The prefix covers 19.1 itself and what lies below it. 19.10 is another component, not a longer
  // 19.1.
  VersionInterval prefix = VersionInterval::prefix("19.1");
  EXPECT_TRUE(prefix.contains(Version("19.1")));
  EXPECT_TRUE(prefix.contains(Version("19.1.4")));
  EXPECT_FALSE(prefix.contains(Version("19.10")));
  EXPECT_FALSE(prefix.contains(Version("19.2")));
  EXPECT_FALSE(prefix.contains(Version("18.1")));
}

}  // namespace
}  // namespace resolver::jvm
