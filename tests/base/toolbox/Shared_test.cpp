/*
 * Checks that copies of a Shared refer to one object, while equality looks at the values.
 */
#include "base/toolbox/Shared.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zelk::toolbox {
namespace {

using Env = std::map<std::string, std::string>;

TEST(Shared, CopiesShareTheValueAndCompareByValue) {
  Shared<Env> env = Env{{"HOME", "/home/u"}};
  Shared<Env> copy = env;
  EXPECT_EQ(&copy.get(), &env.get());
  EXPECT_EQ(copy->at("HOME"), "/home/u");
  EXPECT_EQ(env, (Shared<Env>{{"HOME", "/home/u"}}));
  EXPECT_NE(env, (Shared<Env>{{"HOME", "/root"}}));
  // A default Shared holds an empty value, so it can be read without a check.
  EXPECT_EQ(Shared<Env>(), Shared<Env>(Env{}));
  EXPECT_TRUE(Shared<Env>()->empty());
}

}  // namespace
}  // namespace zelk::toolbox
