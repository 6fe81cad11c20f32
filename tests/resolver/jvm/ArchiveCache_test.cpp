#include "resolver/jvm/ArchiveCache.hpp"

#include <gtest/gtest.h>

namespace resolver::jvm {
namespace {

namespace fs = std::filesystem;

bool inside(const fs::path& root, const fs::path& path) {
  fs::path relative = path.lexically_normal().lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

TEST(ArchiveCacheTest, FoldersOfLocalArchivesStayUnderTheRoot) {
  FileCache files(CacheSettings{"/cache/files"}, nullptr);
  ArchiveCache cache("/cache/arc", files);
  for (const char* url : {"file:///jdks/jdk.tar.gz", "file:///jdks/../../../../etc/jdk.tar.gz",
                          "file:/a/%2e%2e/%2e%2e/%2e%2e/jdk.zip"}) {
    SCOPED_TRACE(url);
    fs::path folder = cache.folderFor(url);
    EXPECT_TRUE(inside("/cache/arc/file", folder)) << folder;
  }
  EXPECT_EQ(cache.folderFor("file:///jdks/x/../jdk.tar.gz"), "/cache/arc/file/jdks/jdk.tar.gz");
}

}  // namespace
}  // namespace resolver::jvm
