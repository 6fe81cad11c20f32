/*
 * Checks how version texts are ordered, how a timestamped snapshot maps to its base version, and
 * how constraint texts are parsed and merged. The tests run tables of plain strings through the
 * resolver's functions and print the failing entry, with no repository and no shared state, so
 * they can run in any order. The constraint tests build on the ordering, since a range decides
 * what it contains by comparing versions: a change in the comparison can show up as a failure
 * there too.
 */
#include "resolver/maven/Version.hpp"

#include <gtest/gtest.h>

#include "resolver/maven/VersionConstraint.hpp"

namespace resolver::maven {
namespace {

// Each pair is compared both ways round, so an operator that disagrees with its mirror image is
// caught. "1.9" below "1.10" rules out comparing as text, and "9999999999" against "10000000000"
// rules out 32-bit numbers.
TEST(Version, OrdersLikeTheResolver) {
  // each pair: lower, higher
  const std::vector<std::pair<std::string, std::string>> ascending = {
      {"1.0", "1.1"},           {"1.9", "1.10"},
      {"1.0", "1.0.1"},         {"1.0-rc1", "1.0"},
      {"1.0-rc1", "1.0-rc2"},   {"1.0-alpha", "1.0-beta"},
      {"1.0-beta", "1.0-rc"},   {"1.0-rc", "1.0-SNAPSHOT"},
      {"1.0-SNAPSHOT", "1.0"},  {"1.0-dev", "1.0-foo"},  // dev below unknown qualifiers
      {"1.0-foo", "1.0-alpha"}, {"1.0", "1.0-sp"},
      {"1.0-1", "1.0-2"},       {"1.0", "1.0-1"},
      {"1.0-rc", "1.0.1"},      {"31.1-android", "31.1-jre"},
      {"31.1-jre", "32.0"},     {"9999999999", "10000000000"},
      {"1.2.5.1", "1.2.max"},   {"1.2.max", "1.3"},
      {"1.min", "1.0"},
  };
  for (const auto& [low, high] : ascending) {
    EXPECT_LT(Version(low), Version(high)) << low << " < " << high;
    EXPECT_GT(Version(high), Version(low)) << high << " > " << low;
  }
  // Different texts that must compare equal: trailing zeros, upper case, a dash between letters
  // and digits, anything after "+", the word "final" and leading zeros make no difference.
  const std::vector<std::pair<std::string, std::string>> equal = {
      {"1.0", "1.0.0"},     {"1.0-RC1", "1.0-rc-1"}, {"1.0+build.1", "1.0+build.2"},
      {"1.0-final", "1.0"}, {"1.0-rc", "1.0.0-rc"},  {"01.2", "1.2"}};
  for (const auto& [a, b] : equal) EXPECT_EQ(Version(a), Version(b)) << a << " == " << b;
}

// Sorting needs a strict weak order: over every pair and triple of a table of
// awkward versions the comparison is reflexive, antisymmetric and transitive,
// and equal versions compare alike with every other one.
TEST(Version, TheOrderIsATotalPreorder) {
  const std::vector<std::string> texts = {
      "",        "0",       "1",           "01",      "1.0",     "1.0.0.0",    "1_0",     "1-0",        "1-ga",
      "1-final", "1.0-ga",  "1-0-ga",      "1-ga-1",  "1-0-1",   "1-1",        "1.1",     "1-sp",       "1-bin",
      "1-rc",    "1-cr",    "1-rc-1",      "1.0-RC1", "1-1-rc",  "1-SNAPSHOT", "1-alpha", "1-a",        "1-b",
      "1a",      "1-foo",   "1-bar",       "1-dev",   "1.min",   "1.max",      "1.x",     "1.*",        "1.+",
      "1+meta",  "1.2.max", "1.2.5.1",     "ga",      "max",     "min",        "2",       "9999999999", "10000000000",
      "1-ga-rc", "1-0-rc",  "1.0-final-1", "1-sp-1",  "1.min.1", "1-max-ga"};
  // Shares its indexes with texts, so that a failure can print the text behind each version.
  std::vector<Version> v(texts.begin(), texts.end());
  auto cmp = [](const Version& a, const Version& b) { return compare(a, b); };
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(cmp(v[i], v[i]), 0) << texts[i];
    for (size_t j = 0; j < v.size(); ++j) {
      // Asks for the exact negation, not just the opposite sign: a compare that gave 2 one way and
      // -1 the other would fail here.
      EXPECT_EQ(cmp(v[i], v[j]), -cmp(v[j], v[i])) << texts[i] << " / " << texts[j];
      for (size_t k = 0; k < v.size(); ++k) {
        if (cmp(v[i], v[j]) <= 0 && cmp(v[j], v[k]) <= 0) {
          EXPECT_LE(cmp(v[i], v[k]), 0) << texts[i] << " <= " << texts[j] << " <= " << texts[k];
        }
        // Versions that compare equal must be interchangeable against a third one, otherwise the
        // outcome of a sort would depend on the order of its input.
        if (cmp(v[i], v[j]) == 0) {
          EXPECT_EQ(cmp(v[i], v[k]), cmp(v[j], v[k])) << texts[i] << " == " << texts[j];
        }
      }
    }
  }
  // The loops above check consistency alone, and a compare that returned 0 for everything would
  // pass them. These pairs say which spellings are the same version.
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"1-ga", "1"}, {"1", "1-0"}, {"1-ga", "1-0"}, {"1-final", "1-ga"}, {"1-0-ga", "1"}, {"1.0-ga", "1.0.0"}})
    EXPECT_EQ(Version(a), Version(b)) << a << " == " << b;
}

TEST(Version, SnapshotsAndTheirDirectory) {
  EXPECT_TRUE(isSnapshotVersion("1.0-SNAPSHOT"));
  EXPECT_TRUE(isSnapshotVersion("1.0-20240101.120000-3"));
  EXPECT_FALSE(isSnapshotVersion("1.0"));
  EXPECT_EQ(baseVersion("1.0-20240101.120000-3"), "1.0-SNAPSHOT");
  EXPECT_EQ(baseVersion("1.0-SNAPSHOT"), "1.0-SNAPSHOT");
  EXPECT_EQ(baseVersion("2.1"), "2.1");
  // The rows that come back unchanged each break one part of the timestamp's shape, which is eight
  // digits, a dot, six digits, a dash and digits up to the end: "2024010", for instance, has seven
  // digits. The first row has nothing before the timestamp and gives a bare "SNAPSHOT".
  const std::pair<std::string, std::string> bases[] = {
      {"20240101.120000-3", "SNAPSHOT"},
      {"a-b-20240101.120000-33", "a-b-SNAPSHOT"},
      {"1.0-2024010.120000-3", "1.0-2024010.120000-3"},
      {"1.0-20240101.120000-", "1.0-20240101.120000-"},
      {"1.0-20240101-120000-3", "1.0-20240101-120000-3"},
      {"1.0-20240101.12000x-3", "1.0-20240101.12000x-3"},
      {"1.0-20240101.120000-3x", "1.0-20240101.120000-3x"},
  };
  for (const auto& [version, base] : bases) {
    EXPECT_EQ(baseVersion(version), base) << version;
    EXPECT_EQ(isSnapshotVersion(version), base.ends_with("SNAPSHOT")) << version;
  }
  // A matcher that recurses for each character could run out of stack on such a length, and one
  // that backtracks could take very long on the run of dashes below.
  const std::string longVersion = std::string(200000, '1') + "-20240101.120000-3";
  EXPECT_EQ(baseVersion(longVersion), std::string(200000, '1') + "-SNAPSHOT");
  EXPECT_FALSE(isSnapshotVersion(std::string(200000, '-')));
}

TEST(VersionConstraint, ParsesEveryForm) {
  struct Case {
    std::string text;
    std::vector<std::string> inside, outside;
  };
  const std::vector<Case> cases = {
      {"[1.0,2.0)", {"1.0", "1.5", "1.99"}, {"0.9", "2.0", "2.1"}},
      {"(1.0,2.0]", {"1.1", "2.0"}, {"1.0", "2.1"}},
      {"[1.5,)", {"1.5", "99"}, {"1.4"}},
      {"(,1.5]", {"0.1", "1.5"}, {"1.6"}},
      {"[1.0]", {"1.0", "1.0.0"}, {"1.0.1", "0.9"}},
      {"[1,2),[3,4)", {"3", "3.5"}, {"1.5", "4"}},
      {"1.2+", {"1.2", "1.2.9", "1.2.5.1"}, {"1.3", "1.1"}},
      {"1.2.+", {"1.2.0", "1.2.10"}, {"1.3"}},
      {"1.2-+", {"1.2.3"}, {"1.3"}},
  };
  for (const Case& c : cases) {
    std::optional<VersionConstraint> parsed = VersionConstraint::parse(c.text);
    // Has to stop the test, as the lines below dereference the result.
    ASSERT_TRUE(parsed) << c.text;
    // A range sets the interval and leaves preferred empty, while a plain version such as "1.2.3"
    // below goes into preferred.
    EXPECT_TRUE(parsed->preferred.empty()) << c.text;
    for (const std::string& v : c.inside) EXPECT_TRUE(parsed->interval.contains(Version(v))) << v << " in " << c.text;
    for (const std::string& v : c.outside)
      EXPECT_FALSE(parsed->interval.contains(Version(v))) << v << " not in " << c.text;
  }
  EXPECT_EQ(VersionConstraint::parse("1.2.3")->preferred.at(0).text(), "1.2.3");
  EXPECT_EQ(VersionConstraint::parse("latest.release")->latest, Latest::Release);
  EXPECT_EQ(VersionConstraint::parse("latest.integration")->latest, Latest::Integration);
  EXPECT_EQ(VersionConstraint::parse("latest.stable")->latest, Latest::Stable);
  // Empty text is no error: it allows all versions, which is why merging it with "1.0" gives "1.0"
  // in the next test.
  EXPECT_TRUE(VersionConstraint::parse("")->interval.isAll());
  // Reversed bounds, a bracket missing at either end, three bounds, a single version in round
  // brackets, and a range that shuts out its one candidate.
  for (const char* bad : {"[2.0,1.0]", "[1.0", "1.0)", "[1,2,3]", "(1.0)", "[1.0,1.0)"})
    EXPECT_FALSE(VersionConstraint::parse(bad)) << bad;
}

TEST(VersionConstraint, MergeKeepsTheHighestAllowedVersion) {
  struct Case {
    std::vector<std::string> constraints;
    std::optional<std::string> merged;  // empty: a conflict
  };
  const std::vector<Case> cases = {
      {{"1.0", "2.0", "1.5"}, "2.0"},
      {{"1.0", "[1.5,3.0)"}, "[1.5,3.0)"},  // preferred below the range gives way
      {{"2.0", "[1.5,3.0)"}, "2.0"},
      {{"[1.0,2.0)", "[1.5,3.0)"}, "[1.5,2.0)"},
      {{"3.0", "[1.5,3.0)"}, std::nullopt},  // above the range
      {{"[1.0,2.0)", "[2.0,3.0)"}, std::nullopt},
      {{"", "1.0"}, "1.0"},
  };
  for (const Case& c : cases) {
    std::vector<VersionConstraint> parsed;
    for (const std::string& t : c.constraints) parsed.push_back(*VersionConstraint::parse(t));
    std::optional<VersionConstraint> merged = merge(parsed);
    ASSERT_EQ(merged.has_value(), c.merged.has_value()) << ::testing::PrintToString(c.constraints);
    if (merged) EXPECT_EQ(merged->text, *c.merged) << ::testing::PrintToString(c.constraints);
  }
}

}  // namespace
}  // namespace resolver::maven
