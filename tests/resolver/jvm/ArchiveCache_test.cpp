/*
 * Checks how ArchiveCache maps an archive URL to the folder for its unpacked content. The mapping
 * must stay under the cache root whatever dots the URL holds, and a URL without a known protocol
 * must be refused with an error.
 */
#include "resolver/jvm/ArchiveCache.hpp"

#include <gtest/gtest.h>

#include "resolver/jvm/JvmErrors.hpp"

namespace resolver::jvm {
namespace {

namespace fs = std::filesystem;

// Works on the text of the paths alone, so neither has to exist. A relative path starting with
// ".." has left the root.
bool inside(const fs::path& root, const fs::path& path) {
  fs::path relative = path.lexically_normal().lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

TEST(ArchiveCacheTest, FoldersOfLocalArchivesStayUnderTheRoot) {
  FileCache files(CacheSettings{"/cache/files"}, nullptr);
  ArchiveCache cache("/cache/arc", files);
  // The last URL spells its dots as %2e, so the check must hold for encoded segments too.
  for (const char* url : {"file:///jdks/jdk.tar.gz", "file:///jdks/../../../../etc/jdk.tar.gz",
                          "file:/a/%2e%2e/%2e%2e/%2e%2e/jdk.zip"}) {
    SCOPED_TRACE(url);
    fs::path folder = cache.folderFor(url);
    EXPECT_TRUE(inside("/cache/arc/file", folder)) << folder;
  }
  EXPECT_EQ(cache.folderFor("file:///jdks/x/../jdk.tar.gz"), "/cache/arc/file/jdks/jdk.tar.gz");
}

TEST(ArchiveCacheTest, AFolderOutsideTheCacheIsNeverTakenForAnUnpackedArchive) {
  fs::path outside = fs::temp_directory_path();  // exists, and holds folders
  CacheSettings settings;
  settings.location = "/cache/files";
  FileCache files(settings, nullptr);
  ArchiveCache cache("/cache/arc", files);
  // With /tmp these are ":/tmp" and "/:/tmp": the text after the colon names an existing folder.
  for (const std::string& url : {":" + outside.string(), outside.parent_path().string() + ":/" +
                                                             outside.filename().string()}) {
    SCOPED_TRACE(url);
    try {
      cache.getIfExists(url);
      ADD_FAILURE() << "accepted";
    } catch (const JvmException& e) {
      EXPECT_EQ(*e.message(), "The archive " + url + " has no place in the archive cache: URL " + url +
                                  " has no protocol the cache knows (http, https, file)");
    }
  }
}

}  // namespace
}  // namespace resolver::jvm
