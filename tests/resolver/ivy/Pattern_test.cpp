/*
 * Checks how substitute fills an Ivy pattern from a map of token values, and how patternRoot finds
 * the fixed folder in front of the variable part. Square brackets mark tokens and parentheses mark
 * optional parts. Both the good and the bad cases start from the values in kJar.
 */
#include "resolver/ivy/Pattern.hpp"

#include <gmock/gmock.h>

#include "resolver/Repository.hpp"
#include "resolver/maven/ResolutionError.hpp"

namespace resolver::ivy {
namespace {

using ::testing::HasSubstr;

// The empty classifier counts as no value: it is present in the map, yet the optional
// "-[classifier]" part disappears.
const std::map<std::string, std::string> kJar{{"organisation", "org.x"}, {"module", "a"}, {"revision", "1.0"},
                                              {"artifact", "a"},         {"type", "jar"}, {"ext", "jar"},
                                              {"classifier", ""}};

TEST(IvyPattern, FillsTokensAndKeepsOptionalPartsOnlyWhenEveryTokenHasAValue) {
  struct Case {
    std::string pattern;
    std::map<std::string, std::string> extra;
    std::string expected;
  };
  // An optional part goes as a whole, literals included: without a branch, "(-[branch]-x)" leaves
  // nothing, not "--x".
  const std::vector<Case> cases = {
      {kIvyDefaultPattern, {}, "org.x/a/1.0/jars/a.jar"},
      {kIvyDefaultPattern, {{"classifier", "sources"}}, "org.x/a/1.0/jars/a-sources.jar"},
      {kIvyDefaultPattern, {{"scalaVersion", "2.13"}}, "org.x/a/scala_2.13/1.0/jars/a.jar"},
      {kIvyDefaultPattern,
       {{"scalaVersion", "2.13"}, {"sbtVersion", "1.0"}},
       "org.x/a/scala_2.13/sbt_1.0/1.0/jars/a.jar"},
      {"[organisation]/[module]/[type]-[revision](-[classifier]).[ext]",
       {{"type", "ivy"}, {"ext", "xml"}},
       "org.x/a/ivy-1.0.xml"},
      {"http://h/r/[module](-[branch]-x)/[revision]", {}, "http://h/r/a/1.0"},
      {"no tokens", {}, "no tokens"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> values = kJar;
    // Assignment replaces a value already in the map, so a case can turn type jar into ivy.
    for (const auto& [k, v] : c.extra) values[k] = v;
    EXPECT_EQ(substitute(c.pattern, values), c.expected) << c.pattern;
  }
}

TEST(IvyPattern, AMissingTokenOrUnpairedBracketNamesThePattern) {
  struct Case {
    std::string pattern, message;
  };
  // Missing tokens are gathered in pattern order before the failure, so both names appear in one
  // message. Optional parts do not nest: a second '(' before the ')' is reported as unclosed.
  const std::vector<Case> cases = {
      {"[organisation]/[scalaVersion]/[nope]", "Variables not found: scalaVersion, nope (in the Ivy pattern"},
      {"[organisation", "'[' without ']'"},
      {"a]b", "']' without '['"},
      {"(x[module]", "'(' without ')'"},
      {"(a(b))", "'(' without ')'"},
      {"x)", "')' without '('"},
      {"([module]", "'(' without ')'"},
  };
  for (const Case& c : cases) {
    try {
      substitute(c.pattern, kJar);
      ADD_FAILURE() << c.pattern;
    } catch (const maven::ResolutionError& e) {
      EXPECT_THAT(e.message().value_or(""), HasSubstr(c.message)) << c.pattern;
      EXPECT_THAT(e.message().value_or(""), HasSubstr(c.pattern));
    }
  }
}

// The text before the first '[' or '(' is cut back to its last slash, so "ivy-" in front of
// [revision] is not part of the root. With no slash there, as in "file:[organisation]", the root
// is empty.
TEST(IvyPattern, TheRootIsTheFolderBeforeTheFirstVariableOrOptionalPart) {
  EXPECT_EQ(patternRoot("file:/h/.ivy2/local/[organisation]/[module]"), "file:/h/.ivy2/local");
  EXPECT_EQ(patternRoot("https://h/r/(scala_[scalaVersion]/)[organisation]"), "https://h/r");
  EXPECT_EQ(patternRoot("https://h/r/ivy-[revision].xml"), "https://h/r");
  EXPECT_EQ(patternRoot("file:[organisation]"), "");
}

}  // namespace
}  // namespace resolver::ivy
