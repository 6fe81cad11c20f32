#include "base/lang/Utf8.hpp"

#include <gtest/gtest.h>

namespace zelk::lang {
namespace {

TEST(Utf8, SequenceLengthsOfWellAndIllFormedText) {
  struct Case {
    std::string text;
    // Zero stands for empty or ill-formed text. Only the first sequence is measured, so the x
    // after the two bytes of é does not count.
    size_t length;
  } cases[] = {
      {"a", 1},
      {"\xC3\xA9x", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xF4\x8F\xBF\xBF", 4},
      {"", 0},
      {"\x80", 0},              // a continuation byte alone
      {"\xC0\xAF", 0},          // an overlong form
      {"\xE0\x80\xAF", 0},      // an overlong form
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xE2\x82", 0},          // cut short
      {"\xC3\x28", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8SequenceLength(c.text), c.length) << ::testing::PrintToString(c.text);
  EXPECT_TRUE(isValidUtf8("plain \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(isValidUtf8("ok \xC3"));
}

// Runs of ASCII are checked eight bytes at a time: a faulty or a good
// sequence at any place of a block, or astride two, is judged the same.
TEST(Utf8, ValidityDoesNotDependOnWhereASequenceStands) {
  for (size_t before = 0; before <= 17; ++before) {
    std::string ascii(before, 'a');
    for (const char* good : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "z"}) {
      EXPECT_TRUE(isValidUtf8(ascii + good)) << before;
      EXPECT_TRUE(isValidUtf8(ascii + good + "bcdefghij")) << before;
    }
    for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF"}) {
      EXPECT_FALSE(isValidUtf8(ascii + bad)) << before;
      EXPECT_FALSE(isValidUtf8(ascii + bad + "bcdefghij")) << before;
    }
  }
}

TEST(Utf8, AppendsEveryLength) {
  std::string out;
  // One code point for each encoded length, 1 to 4 bytes: each is added behind the earlier ones,
  // 10 bytes in total.
  for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) appendUtf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace zelk::lang
