// The test executable links the launcher's own fmod, fegetround and
// fesetround, as the launcher does; they must answer as the C library would.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <cmath>

namespace {

TEST(LibmFree, FmodIsExact) {
  struct Case {
    double x, y, remainder;
  };
  const Case cases[] = {
      {5.5, 2, 1.5},
      {-5.5, 2, -1.5},
      {5.5, -2, 1.5},
      {7, 7, 0},
      {1e300, 3, 0},
      {3, 1e300, 3},
      {1, INFINITY, 1},
      {0x1p-1074, 0x1p-1073, 0x1p-1074},
      {0x1.fffffffffffffp1023, 0x1p-1074, 0},
      {DBL_MAX, 7, 5},
      {-0.0, 1, -0.0},
  };
  for (const Case& c : cases) {
    // Volatile operands keep the compiler from working out the result itself, so the linked fmod
    // is what runs.
    volatile double x = c.x, y = c.y;
    double r = std::fmod(x, y);
    EXPECT_EQ(r, c.remainder) << c.x << " % " << c.y;
    // EXPECT_EQ takes 0.0 and -0.0 for equal, so the sign needs a check of its own; the last row,
    // -0.0 % 1, rests on it.
    EXPECT_EQ(std::signbit(r), std::signbit(c.remainder)) << c.x << " % " << c.y;
  }
}

TEST(LibmFree, FmodOutsideItsDomain) {
  const double cases[][2] = {{1, 0}, {INFINITY, 1}, {-INFINITY, 0}};
  for (const auto& c : cases) {
    volatile double x = c[0], y = c[1];
    errno = 0;
    EXPECT_TRUE(std::isnan(std::fmod(x, y)));
    EXPECT_EQ(errno, EDOM);
  }
  volatile double nan = NAN, one = 1;
  // A NaN operand is no domain error: the result is NaN, but errno keeps the 0 set here.
  errno = 0;
  EXPECT_TRUE(std::isnan(std::fmod(nan, one)));
  EXPECT_TRUE(std::isnan(std::fmod(one, nan)));
  EXPECT_EQ(errno, 0);
}

TEST(LibmFree, RoundingModesApplyToBothUnits) {
  volatile double one = 1, three = 3;
  // On x86-64, double is computed in SSE and long double in x87 registers, each with its own
  // rounding control, so both divisions have to follow one fesetround call.
  volatile long double longOne = 1, longThree = 3;
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  double up = one / three;
  long double longUp = longOne / longThree;
  ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  EXPECT_LT(one / three, up);
  EXPECT_LT(longOne / longThree, longUp);
  // A mode with a stray bit is refused and leaves the earlier one in force.
  EXPECT_NE(std::fesetround(FE_TONEAREST | 0x10000), 0);
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
