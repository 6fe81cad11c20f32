/*
 * Checks how NonFatal::Try sorts what a block does: a value or an ordinary failure comes back as a
 * Try outcome, while a fatal failure leaves the call with the type it was thrown with. The outcome
 * is a variant, so heldTypeOf looks for a held failure and gives its type name, or "success" when
 * there is none.
 */
#include "zelk/api/NonFatal.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zelk::api {
namespace {

template <class T>
std::string heldTypeOf(const Try<T>& outcome) {
  const auto* failure = std::get_if<lang::Thrown>(&outcome);
  return failure ? (*failure)->typeName() : "success";
}

TEST(NonFatal, ValuesAndOrdinaryFailuresBecomeOutcomes) {
  EXPECT_EQ(std::get<int>(NonFatal::Try([] { return 7; })), 7);
  EXPECT_TRUE(std::holds_alternative<Unit>(NonFatal::Try([] {})));
  EXPECT_EQ(heldTypeOf(NonFatal::Try([]() -> int { throw lang::IOException("x"); })), "java.io.IOException");
  EXPECT_EQ(heldTypeOf(NonFatal::Try([]() -> int { throw lang::UnsatisfiedLinkError("no lib"); })),
            "java.lang.UnsatisfiedLinkError");
  // Being an Error does not by itself make a failure fatal: this one is held, while
  // VirtualMachineError in the next test passes through.
  EXPECT_EQ(heldTypeOf(NonFatal::Try([]() -> int { throw lang::Error("other error"); })), "java.lang.Error");
  // An exception from outside the lang types is wrapped, and its what() text becomes the message.
  auto foreign = NonFatal::Try([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(heldTypeOf(foreign), "zelk.lang.ForeignException");
  EXPECT_EQ(std::get<lang::Thrown>(foreign)->message(), "boom");
}

TEST(NonFatal, FatalFailuresPassThroughUnchanged) {
  EXPECT_THROW(NonFatal::Try([] { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_THROW(NonFatal::Try([] { throw lang::OutOfMemoryError(); }), lang::OutOfMemoryError);
  EXPECT_THROW(NonFatal::Try([] { throw lang::StackOverflowError(); }), lang::StackOverflowError);
  EXPECT_THROW(NonFatal::Try([] { throw lang::InterruptedException(); }), lang::InterruptedException);
  // The counter shows that the block is not run a second time after a fatal failure.
  int effects = 0;
  EXPECT_THROW(NonFatal::Try([&] {
                 ++effects;
                 throw lang::VirtualMachineError("internal");
               }),
               lang::VirtualMachineError);
  EXPECT_EQ(effects, 1);
}

}  // namespace
}  // namespace zelk::api
