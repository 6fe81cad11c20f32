/*
 * Checks the order in which archiveCacheLocation consults its sources, with the environment passed
 * in as a map and the property set for the whole process.
 */
#include <gtest/gtest.h>

#include "platform/SystemProperties.hpp"
#include "resolver/ResolverFolders.hpp"

namespace resolver {
namespace {

TEST(ArchiveCacheLocationTest, VariableThenPropertyThenTheUserCache) {
  using platform::SystemProperties;
  std::string home = SystemProperties::get("user.home", "/");
  // The path is normalised: "arc/.." cancels out.
  EXPECT_EQ(archiveCacheLocation({{"COURSIER_ARCHIVE_CACHE", "/x/arc/../jvms"}}), "/x/jvms");
  EXPECT_EQ(archiveCacheLocation({{"XDG_CACHE_HOME", "/xdg"}}), "/xdg/coursier/arc");
  // An empty variable counts as unset.
  EXPECT_EQ(archiveCacheLocation({{"XDG_CACHE_HOME", ""}}), std::filesystem::path(home) / ".cache/coursier/arc");
  EXPECT_EQ(archiveCacheLocation({{"COURSIER_CACHE", "/elsewhere"}}),
            std::filesystem::path(home) / ".cache/coursier/arc");
  SystemProperties::set("coursier.archive.cache", "/prop/arc");
  EXPECT_EQ(archiveCacheLocation({}), "/prop/arc");
  EXPECT_EQ(archiveCacheLocation({{"COURSIER_ARCHIVE_CACHE", "/env/arc"}}), "/env/arc");
  // Removed again because later tests in this process would see it.
  SystemProperties::remove("coursier.archive.cache");
}

}  // namespace
}  // namespace resolver
