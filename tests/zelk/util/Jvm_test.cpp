/*
 * Checks how repository strings become a result variant: index 0 holds the repositories in input
 * order, index 1 a failure whose text gathers the errors.
 */
#include "zelk/util/Jvm.hpp"

#include <gtest/gtest.h>

namespace zelk::util {
namespace {

using api::daemon::Result;

TEST(Jvm, ReposFromStringsKeepsTheInputOrder) {
  auto result = Jvm::reposFromStrings({"https://b.example/m2", "central", "jitpack"});
  ASSERT_EQ(result.index(), 0u);
  const auto& repositories = std::get<0>(result).value;
  ASSERT_EQ(repositories.size(), 3u);
  EXPECT_EQ(resolver::describe(repositories[0]), "https://b.example/m2");
  EXPECT_EQ(resolver::describe(repositories[1]), "https://repo1.maven.org/maven2");
  EXPECT_EQ(resolver::describe(repositories[2]), "https://jitpack.io");
  EXPECT_EQ(std::get<0>(Jvm::reposFromStrings({})).value.size(), 0u);
}

TEST(Jvm, ReposFromStringsListsEveryError) {
  // One valid entry between two bad ones does not rescue the result, and parsing continues past
  // "foo" to report "xyz" too.
  auto result = Jvm::reposFromStrings({"foo", "central", "xyz://h/r"});
  ASSERT_EQ(result.index(), 1u);
  const Result::Failure& failure = std::get<1>(result);
  EXPECT_EQ(failure.error,
            "Invalid repository string:\n"
            "  Error parsing URL foo (no protocol: foo)\n"
            "  Error parsing URL xyz://h/r (unknown protocol: xyz)\n");
  // Copies only the error text, so the comparison fails if any other compared field differs from
  // its default.
  Result::Failure expected;
  expected.error = failure.error;
  EXPECT_EQ(failure, expected);  // nothing but the text
}

}  // namespace
}  // namespace zelk::util
