#include "base/lang/Throwable.hpp"

#include <gtest/gtest.h>

namespace zelk::lang {
namespace {

size_t chainLength(const Failure& failure) {
  size_t n = 0;
  for (const Throwable* t = failure.get(); t; t = t->cause().get()) ++n;
  return n;
}

// A chain far deeper than the stack allows for recursion ends link by link,
// and a cause still held elsewhere keeps its own chain.
TEST(Throwable, ALongChainOfCausesIsReleasedWithoutRecursion) {
  Failure middle;
  {
    Failure chain;
    for (int i = 0; i < 300000; ++i) {
      chain = Failure::make(RuntimeException("link " + std::to_string(i), chain));
      if (i == 199999) middle = chain;
    }
    EXPECT_EQ(chainLength(chain), 300000u);
  }
  EXPECT_EQ(middle->message(), "link 199999");
  EXPECT_EQ(chainLength(middle), 200000u);
  try {
    middle.rethrow();
  } catch (const RuntimeException& e) {
    middle = {};
    EXPECT_EQ(chainLength(Failure::current()), 200000u);
  }
}

}  // namespace
}  // namespace zelk::lang
