#include "resolver/ResolverFolders.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/api/TempFolder.hpp"

namespace resolver {
namespace {

// A cache variable set to the empty text names the current directory (a
// relative one is resolved against it); an empty XDG_CACHE_HOME counts as unset.
TEST(ResolverFolders, EmptyFolderSettings) {
  std::filesystem::path cwd = platform::currentDirectory();
  std::filesystem::path home = platform::SystemProperties::get("user.home", "/");
  EXPECT_EQ(cacheLocation({{"COURSIER_CACHE", ""}}), cwd);
  // The path is normalized as well as made absolute: the "." and the trailing slash of c/./d/ are
  // dropped, which leaves cwd/c/d.
  EXPECT_EQ(cacheLocation({{"COURSIER_CACHE", "c/./d/"}}), cwd / "c/d");
  EXPECT_EQ(archiveCacheLocation({{"COURSIER_ARCHIVE_CACHE", ""}}), cwd);
  EXPECT_EQ(cacheLocation({{"XDG_CACHE_HOME", ""}}), home / ".cache/coursier/v1");
  EXPECT_EQ(archiveCacheLocation({{"XDG_CACHE_HOME", ""}}), home / ".cache/coursier/arc");
  // An empty COURSIER_CACHE still counts as the origin, whereas an empty XDG_CACHE_HOME is passed
  // over in favour of the home folder.
  EXPECT_EQ(folderSetting({{"COURSIER_CACHE", ""}}, "COURSIER_CACHE", "coursier.cache"), "COURSIER_CACHE");
  EXPECT_EQ(folderSetting({{"XDG_CACHE_HOME", "/x"}}, "COURSIER_CACHE", "coursier.cache"), "XDG_CACHE_HOME");
  EXPECT_EQ(folderSetting({{"XDG_CACHE_HOME", ""}}, "COURSIER_CACHE", "coursier.cache"), "the home folder");
}

TEST(ResolverFolders, ACacheFolderIsMadeOrReportedWithItsSetting) {
  zelk::api::testing::TempFolder tmp;
  ensureCacheFolder(tmp / "a/b", "COURSIER_CACHE");
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "a/b"));
  auto file = tmp.file("f", "x");
  for (const auto& folder : {file, file / "sub"}) {
    try {
      ensureCacheFolder(folder, "COURSIER_CACHE");
      ADD_FAILURE() << folder;
    } catch (const zelk::lang::IOException& e) {
      EXPECT_EQ(e.message(),
                "The resolver cache " + folder.string() + " (from COURSIER_CACHE) cannot be used: Not a directory");
    }
  }
}

}  // namespace
}  // namespace resolver
