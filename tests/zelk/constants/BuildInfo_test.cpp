/*
 * Checks the values baked in at build time and how their loaders treat absent data. The first test
 * pins what three classes report and that they agree where they share a value; the others feed the
 * loaders text or nothing directly.
 */
#include "zelk/constants/BuildInfo.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"
#include "zelk/client/Versions.hpp"
#include "zelk/util/BuildInfo.hpp"

namespace zelk {
namespace {

TEST(BuildInfo, ValuesAsBuilt) {
  EXPECT_EQ(constants::BuildInfo::defaultJvmVersion(), "zulu:25");
  EXPECT_EQ(constants::BuildInfo::zelkBinPlatform(), "1");
  EXPECT_EQ(constants::BuildInfo::coursierJvmIndexVersion(), "0.0.4-162-4be9be");
  ASSERT_TRUE(constants::BuildInfo::zelkVersion());
  EXPECT_FALSE(constants::BuildInfo::zelkVersion()->empty());
  // Properties files may write a colon as "\:", so a leftover backslash would mean that escapes
  // were not undone.
  EXPECT_EQ(constants::BuildInfo::zelkDocUrl().value_or("").find("\\"), std::string::npos);
  EXPECT_NE(constants::BuildInfo::zelkDocUrl().value_or("").find("://"), std::string::npos);
  EXPECT_EQ(util::BuildInfo::zelkVersion(), constants::BuildInfo::zelkVersion());
  EXPECT_EQ(util::BuildInfo::zelkBinPlatform(), "1");
  EXPECT_EQ(client::Versions::jlineNativeVersion(), "3.29.0");
  EXPECT_EQ(client::Versions::coursierJvmIndexVersion(), "0.0.4-162-4be9be");
}

TEST(BuildInfo, ALackingKeyHasNoValue) {
  // Lines starting with # are comments; a key that is not in the text leaves its field without a
  // value instead of failing.
  constants::BuildInfo::Values v = constants::BuildInfo::load("#generated\n#time\nzelkVersion=1.2.3\n");
  EXPECT_EQ(v.zelkVersion, "1.2.3");
  EXPECT_EQ(v.defaultJvmVersion, std::nullopt);
}

TEST(BuildInfo, AMissingResourceFails) {
  // Turns a load into its failure text, with a fixed text when nothing is thrown, so each case is
  // one comparison. An absent argument stands for a resource that was not found.
  auto messageOf = [](auto load) {
    try {
      load();
    } catch (const lang::RuntimeException& e) {
      return e.toString();
    }
    return std::string("no failure");
  };
  EXPECT_EQ(messageOf([] { constants::BuildInfo::load(std::nullopt); }),
            "java.lang.NullPointerException: inStream parameter is null");
  EXPECT_EQ(messageOf([] { util::BuildInfo::load(std::nullopt); }),
            "java.lang.RuntimeException: Could not load resource BuildInfo.buildinfo.properties");
  EXPECT_EQ(messageOf([] { client::Versions::load(std::nullopt); }),
            "java.lang.RuntimeException: Could not load resource Versions.buildinfo.properties");
}

}  // namespace
}  // namespace zelk
