/*
 * Checks that the integer parsers take a whole text or nothing, and that hex digits map to their
 * values. A number outside the target range gives no value instead of a wrapped or clamped one.
 */
#include "base/toolbox/Numbers.hpp"

#include <gtest/gtest.h>

namespace zelk::toolbox {
namespace {

// One sign and leading zeros are accepted; blanks, exponents and prefixes are not. Each text runs
// through both widths, so 2147483648, one above the 32-bit maximum, must parse as 64 bits and fail
// as 32.
TEST(Numbers, ParsesSignedDecimalsWithinTheirRange) {
  using Int64 = std::optional<std::int64_t>;
  using Int32 = std::optional<std::int32_t>;
  struct Case {
    std::string_view text;
    Int64 as64;
    Int32 as32;
  } cases[] = {
      {"0", 0, 0},
      {"+17", 17, 17},
      {"-17", -17, -17},
      {"007", 7, 7},
      {"2147483647", 2147483647, 2147483647},
      {"-2147483648", -2147483648LL, INT32_MIN},
      {"2147483648", 2147483648LL, std::nullopt},
      {"9223372036854775807", INT64_MAX, std::nullopt},
      {"-9223372036854775808", INT64_MIN, std::nullopt},
      {"9223372036854775808", std::nullopt, std::nullopt},
      {"99999999999999999999999", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
      {"--1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1\n", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"١", std::nullopt, std::nullopt},  // a digit, but not an ASCII one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseInt64(c.text), c.as64) << c.text;
    EXPECT_EQ(parseInt32(c.text), c.as32) << c.text;
  }
}

// Both bounds are inclusive: 1 and 65535 pass, while 0 and 65536 just miss.
TEST(Numbers, AnExplicitRangeBoundsBothEnds) {
  EXPECT_EQ(parseInteger("1", 1, 65535), 1);
  EXPECT_EQ(parseInteger("65535", 1, 65535), 65535);
  EXPECT_EQ(parseInteger("0", 1, 65535), std::nullopt);
  EXPECT_EQ(parseInteger("65536", 1, 65535), std::nullopt);
}

TEST(Numbers, HexDigitsInEitherCase) {
  // The refused characters are mostly the direct neighbours of the digit and letter ranges. '\xC0'
  // is negative where char is signed.
  struct Case {
    char c;
    int value;
  } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1},
               {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {'\xC0', -1}};
  for (const auto& c : cases) EXPECT_EQ(hexValue(c.c), c.value) << c.c;
}

}  // namespace
}  // namespace zelk::toolbox
