#include "resolver/jvm/ArchiveCache.hpp"

#include <gtest/gtest.h>

#include "resolver/FetchError.hpp"
#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/JvmFixtures.hpp"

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
  for (const char* url :
       {"file:///jdks/jdk.tar.gz", "file:///jdks/../../../../etc/jdk.tar.gz", "file:/a/%2e%2e/%2e%2e/%2e%2e/jdk.zip"}) {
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
  for (const std::string& url :
       {":" + outside.string(), outside.parent_path().string() + ":/" + outside.filename().string()}) {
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

// Content that the system will not put in place safely (a file through a
// link of the archive's own) is refused at once: not taken for a damaged
// download, so the archive is fetched once.
TEST(ArchiveCacheTest, UnsafeContentIsRefusedWithoutASecondDownload) {
  testing::TempDir tmp;
  testing::writeArchive(tmp / "www/jdk.tar.gz", testing::Packing::TarGz,
                        {testing::Entry::dir("jdk/"), testing::Entry::dir("jdk/sub/"),
                         testing::Entry::symlink("jdk/link", "sub"), testing::Entry::file("jdk/link/x", "x")});
  zelk::test::TestHttpServer server;
  server.serveDirectory(tmp / "www", false);
  FileCache files = testing::testFileCache(tmp / "v1");
  ArchiveCache cache(tmp / "arc", files);
  std::string url = server.url() + "/jdk.tar.gz";
  try {
    cache.get(url, "tgz");
    FAIL() << "expected a failure";
  } catch (const UnsafeArchiveException& e) {
    EXPECT_NE(e.message()->find("Refusing to unpack "), std::string::npos) << *e.message();
  }
  EXPECT_EQ(server.hits("/jdk.tar.gz"), 1);
  EXPECT_FALSE(cache.getIfExists(url));
}

// A page served in place of a zip archive (a portal, a proxy's error) is
// not kept and fails at once, naming the URL: no second download, as for a
// damaged archive. Once the server is mended, the archive is had. A tar.gz
// is not held to a zip's start.
TEST(ArchiveCacheTest, APageServedAsAZipArchiveIsNotKept) {
  testing::TempDir tmp;
  testing::writeArchive(tmp / "www/good.zip", testing::Packing::Zip,
                        {testing::Entry::dir("jdk/"), testing::Entry::file("jdk/release", "21")});
  testing::writeArchive(tmp / "www/jdk.tar.gz", testing::Packing::TarGz,
                        {testing::Entry::dir("jdk/"), testing::Entry::file("jdk/release", "25")});
  std::string zip = testing::readFile(tmp / "www/good.zip");
  zelk::test::TestHttpServer server;
  server.serveDirectory(tmp / "www", false);
  bool portal = true;
  for (const char* path : {"/jdk.zip", "/download/jdk"}) {
    server.route(path, [&](const httplib::Request&, httplib::Response& res) {
      if (portal)
        res.set_content("<html><body>Sign in</body></html>", "text/html");
      else
        res.set_content(zip, "application/zip");
    });
  }
  FileCache files = testing::testFileCache(tmp / "v1");
  ArchiveCache cache(tmp / "arc", files);
  for (const char* path : {"/jdk.zip", "/download/jdk"}) {
    SCOPED_TRACE(path);
    std::string url = server.url() + path;
    portal = true;
    try {
      cache.get(url, "zip");
      FAIL() << "expected a failure";
    } catch (const FetchError& e) {
      EXPECT_EQ(*e.message(), "not a zip archive: " + url + " (not kept)");
    }
    EXPECT_EQ(server.hits(path), 1);
    EXPECT_FALSE(fs::exists(files.localPath(Artifact{url})));
    portal = false;
    EXPECT_EQ(testing::readFile(cache.get(url, "zip") / "jdk/release"), "21");
  }
  EXPECT_EQ(testing::readFile(cache.get(server.url() + "/jdk.tar.gz", "tgz") / "jdk/release"), "25");
}

// A cached archive replaced by another (a newer time) is unpacked again: the
// folder carries the time of the archive it was unpacked from.
TEST(ArchiveCacheTest, AReplacedArchiveIsUnpackedAgain) {
  testing::TempDir tmp;
  fs::path archive = tmp / "jdks/jdk.tar.gz";
  auto publish = [&](const std::string& release) {
    testing::writeArchive(archive, testing::Packing::TarGz,
                          {testing::Entry::dir("jdk/"), testing::Entry::file("jdk/release", release)});
  };
  FileCache files = testing::testFileCache(tmp / "v1");
  ArchiveCache cache(tmp / "arc", files);
  std::string url = "file:" + archive.string();
  publish("21");
  fs::path folder = cache.get(url, "tgz");
  EXPECT_EQ(testing::readFile(folder / "jdk/release"), "21");
  EXPECT_EQ(fs::last_write_time(folder), fs::last_write_time(archive));

  publish("25");
  fs::last_write_time(archive, fs::last_write_time(folder) + std::chrono::seconds(10));
  EXPECT_FALSE(cache.getIfExists(url));
  EXPECT_EQ(cache.get(url, "tgz"), folder);
  EXPECT_EQ(testing::readFile(folder / "jdk/release"), "25");
  EXPECT_EQ(cache.getIfExists(url), folder);
}

}  // namespace
}  // namespace resolver::jvm
