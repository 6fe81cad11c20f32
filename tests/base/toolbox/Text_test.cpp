/*
 * Checks the text helpers with tables of inputs and expected pieces, and the recognition of
 * Windows names. The trims differ only in which characters they strip, so each is also given
 * characters that it must leave alone.
 */
#include "base/toolbox/Text.hpp"

#include <gtest/gtest.h>

#include "base/toolbox/OsNames.hpp"

namespace zelk::toolbox {
namespace {

TEST(Text, AsciiLowerTurnsOnlyAsciiLetters) {
  // The characters @ [ ` and { border the ASCII letter ranges and must stay, as must the Ä, whose
  // bytes lie outside ASCII.
  EXPECT_EQ(asciiLower("Windows 10 ÄB-Z@[`{"), "windows 10 Äb-z@[`{");
  EXPECT_EQ(asciiLower(""), "");
}

TEST(Text, EachTrimStripsItsOwnBlanks) {
  struct Case {
    // A function pointer lets one table drive all four trims.
    std::string_view (*trim)(std::string_view);
    std::string_view text, expected;
  } cases[] = {
      {trimAsciiSpace, " \t\n\v\f\ra b\r\n", "a b"},
      {trimAsciiSpace, "\x01x\x1F", "\x01x\x1F"},
      {trimAsciiSpace, " \t ", ""},
      {trimXmlSpace, " \t\r\nx y\n", "x y"},
      {trimXmlSpace, "\fx\v", "\fx\v"},
      {trimXmlSpace, "", ""},
      {trimSpaceAndTab, " \tx\t ", "x"},
      {trimSpaceAndTab, "\nx\r", "\nx\r"},
      {trimControlAndSpace, "\x01\x1F \t\nx y\x7F\x20\x10", "x y\x7F"},
      {trimControlAndSpace, "\x20\x20", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.trim(c.text), c.expected) << testing::PrintToString(c.text);
}

TEST(Text, SplittingKeepsOrDropsEmptyPiecesAsNamed) {
  using Views = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    // ":a::b::" has five separators and thus six pieces. Dropping the two empty ones at the end
    // leaves four; those before b stay.
    Views all, withoutTrailingEmpties;
  } cases[] = {
      {"a:b", {"a", "b"}, {"a", "b"}},
      {"", {""}, {}},
      {":", {"", ""}, {}},
      {":a::b::", {"", "a", "", "b", "", ""}, {"", "a", "", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitAt(c.text, ':'), c.all) << c.text;
    EXPECT_EQ(splitDroppingTrailingEmpties(c.text, ':'), c.withoutTrailingEmpties) << c.text;
  }
  using Strings = std::vector<std::string>;
  // Pieces are trimmed before the empty ones are dropped, so the piece of a blank and a tab
  // vanishes as well.
  EXPECT_EQ(splitTrimmedDroppingEmpties(" a ;; \t;b c;", ';', trimSpaceAndTab), (Strings{"a", "b c"}));
  EXPECT_EQ(splitTrimmedDroppingEmpties("\n", ';', trimSpaceAndTab), (Strings{"\n"}));
  EXPECT_EQ(splitTrimmedDroppingEmpties("", ';', trimSpaceAndTab), Strings{});
}

TEST(OsNames, WindowsIsTheStartOfTheNameInAnyCase) {
  EXPECT_TRUE(isWindowsName("Windows 11"));
  EXPECT_TRUE(isWindowsName("WINDOWS"));
  EXPECT_FALSE(isWindowsName("Linux"));
  EXPECT_FALSE(isWindowsName("Not Windows"));
  EXPECT_FALSE(isWindowsName("win"));
}

}  // namespace
}  // namespace zelk::toolbox
