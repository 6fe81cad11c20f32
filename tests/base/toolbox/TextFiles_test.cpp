/*
 * Checks that `splitLines` treats a break as the end of a line, so "a\n" is one line and an empty
 * text none.
 */
#include "base/toolbox/TextFiles.hpp"

#include <gtest/gtest.h>

namespace zelk::toolbox {
namespace {

TEST(TextFiles, SplitsLinesAtEachKindOfBreak) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\r", {"a"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"x\ry\r\n", {"x", "y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace zelk::toolbox
