/*
 * Pins how localFile turns a URL into a path below the cache folder, and which URLs it refuses.
 * Web URLs become protocol, host and path as folders, with special characters escaped; file URLs
 * give the path they name, outside the cache. Side files are named from the finished path.
 */
#include "resolver/CachePath.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

namespace resolver {
namespace {

// Escapes in the URL are not decoded but escaped again: %2B becomes %252B, while a plain + becomes
// %2B, so the two stay apart. A trailing slash gets the name .directory, and a user goes before
// the host as alice%40h.
TEST(CachePath, MapsUrlsOntoTheSharedLayout) {
  struct Case {
    std::string url;
    std::optional<std::string> user;
    std::string expected;
  } cases[] = {
      {"https://repo1.maven.org/maven2/org/scala-lang/scala-library/2.13.16/scala-library-2.13.16.pom",
       {},
       "https/repo1.maven.org/maven2/org/scala-lang/scala-library/2.13.16/scala-library-2.13.16.pom"},
      {"https://host:8443/x", {}, "https/host%3A8443/x"},
      {"https://h/download/jdk-21.0.12%2B8/a.tar.gz", {}, "https/h/download/jdk-21.0.12%252B8/a.tar.gz"},
      {"https://h/a+b c", {}, "https/h/a%2Bb%20c"},
      {"https://h/list/", {}, "https/h/list/.directory"},
      {"https://h/x.jar", std::string("alice"), "https/alice%40h/x.jar"},
      {"http:///h//x", {}, "http/h//x"},
      {"https://h/caf\xC3\xA9", {}, "https/h/caf%C3%A9"},
  };
  for (const auto& c : cases) EXPECT_EQ(localFile("/cache", c.url, c.user), "/cache/" + c.expected) << c.url;
}

TEST(CachePath, FileUrlsAreUsedInPlace) {
  EXPECT_EQ(localFile("/cache", "file:/repo/a.jar"), "/repo/a.jar");
  EXPECT_EQ(localFile("/cache", "file:///repo/a%20b.jar"), "/repo/a b.jar");
  EXPECT_EQ(fileUrlPath("https://h/x"), std::nullopt);
}

TEST(CachePath, RefusesUrlsThatWouldLeaveTheCache) {
  // The dots are refused, not resolved.
  EXPECT_THROW(localFile("/cache", "https://h/a/../../etc/passwd"), zelk::lang::IllegalArgumentException);
  EXPECT_THROW(localFile("/cache", "https:relative"), zelk::lang::IllegalArgumentException);
  EXPECT_THROW(localFile("/cache", "nocolon"), zelk::lang::IllegalArgumentException);
  // Only the protocols the cache downloads map into it; the text before the
  // colon would otherwise be a path of its own.
  for (const char* url : {":/home/u/.bashrc", "/etc:/passwd", "ftp://h/x.jar", "jar:file:/x.jar!/a", "../v1:/x"}) {
    try {
      localFile("/cache", url);
      ADD_FAILURE() << url << " was mapped";
    } catch (const zelk::lang::IllegalArgumentException& e) {
      EXPECT_EQ(*e.message(), std::string("URL ") + url + " has no protocol the cache knows (http, https, file)");
    }
  }
  // The protocol is recognized in either case, but its folder keeps the spelling of the URL.
  EXPECT_EQ(localFile("/cache", "HTTPS://h/x"), "/cache/HTTPS/h/x");
}

TEST(CachePath, SideFilesSitNextToTheFile) {
  EXPECT_EQ(auxiliaryFile("/c/d/a.jar", "sha1"), "/c/d/.a.jar__sha1");
  EXPECT_EQ(hiddenSibling("/c/d/a.jar", ".part"), "/c/d/.a.jar.part");
}

}  // namespace
}  // namespace resolver
