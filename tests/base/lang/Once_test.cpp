/*
 * Counts how often a throwing lambda runs while its result is requested repeatedly: the count must
 * stay at one although each request raises the exception again.
 */
#include "base/lang/Once.hpp"

#include <gtest/gtest.h>

#include "base/lang/DynamicValue.hpp"
#include "base/lang/Throwable.hpp"

namespace zelk::lang {
namespace {

// A failed first run is not retried: every later call raises its failure.
TEST(Once, KeepsTheFailureOfItsOneRun) {
  Once once;
  int runs = 0;
  for (int i = 0; i < 3; ++i)
    EXPECT_THROW(once.run([&] {
      ++runs;
      throw IllegalArgumentException("no");
    }),
                 IllegalArgumentException);
  EXPECT_EQ(runs, 1);
}

TEST(DynamicValue, AnInitialValueThatFailsFailsEveryReadButNotABinding) {
  int computed = 0;
  DynamicValue<int> value([&]() -> int {
    ++computed;
    throw IllegalArgumentException("no initial value");
  });
  EXPECT_THROW(value.value(), IllegalArgumentException);
  EXPECT_THROW(value.value(), IllegalArgumentException);
  EXPECT_EQ(computed, 1);
  // The binding supplies 7 while the lambda runs, so the read inside it succeeds even though the
  // initial value has already failed.
  EXPECT_EQ(value.withValue(7, [&] { return value.value(); }), 7);
}

}  // namespace
}  // namespace zelk::lang
