#include "platform/SystemProperties.hpp"

#include <gtest/gtest.h>

#include "platform/System.hpp"

namespace platform {
namespace {

// The user's name is looked up only when read, yet reads as if it were seeded.
TEST(SystemProperties, TheUserNameReadsAsSeededAndCanBeSet) {
  auto withoutUser = SystemProperties::matching([](const std::string& name) { return !name.starts_with("user."); });
  EXPECT_FALSE(withoutUser.contains("user.name"));
  EXPECT_TRUE(withoutUser.contains("os.name"));
  EXPECT_EQ(SystemProperties::all().at("user.name"), userName());
  EXPECT_EQ(SystemProperties::get("user.name"), userName());
  auto onlyUser = SystemProperties::matching([](const std::string& name) { return name == "user.name"; });
  EXPECT_EQ(onlyUser, (std::map<std::string, std::string>{{"user.name", userName()}}));
  SystemProperties::set("user.name", "someone");
  EXPECT_EQ(SystemProperties::get("user.name"), "someone");
  SystemProperties::set("user.name", userName());
}

}  // namespace
}  // namespace platform
