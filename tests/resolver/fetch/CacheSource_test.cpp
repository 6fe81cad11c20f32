#include "resolver/fetch/CacheSource.hpp"

#include <gmock/gmock.h>

#include "resolver/CachePath.hpp"
#include "resolver/FileCacheFixture.hpp"
#include "resolver/fetch/Fetch.hpp"

namespace resolver {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// A module org.fix:lib published in several versions without
// maven-metadata.xml, under a range that wants the highest 1.x.
class ListingTest : public testing::FileCacheTest {
 protected:
  ListingTest() {
    for (const char* version : {"1.0", "1.5", "2.0"}) {
      std::string base = "repo/org/fix/lib/" + std::string(version) + "/lib-" + version;
      tmp.file(base + ".pom", "<project><groupId>org.fix</groupId><artifactId>lib</artifactId><version>" +
                                  std::string(version) + "</version></project>");
      tmp.file(base + ".jar", testing::jarOf(std::string("jar ") + version));
    }
    fs::create_directories(tmp / "repo/org/fix/lib/1.7");  // listed, but holds no POM
  }

  // A listing page as a web server writes it.
  void serveListing(const std::string& extraLinks = "") {
    server.route("/org/fix/lib/", [extraLinks](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<html><body><h1>Index of /org/fix/lib</h1><a href=\"?C=M;O=A\">Last modified</a>"
          "<a href=\"../\">Parent Directory</a><a href=\"1.0/\">1.0/</a><a href=\"1.5/\">1.5/</a>"
          "<a href=\"1.7/\">1.7/</a><a href=\"/org/fix/lib/2.0/\">2.0/</a>" +
              extraLinks + "</body></html>",
          "text/html");
    });
  }

  std::vector<fs::path> fetch(const std::string& root) {
    // cache() is called for each fetch, so that a change to settings.policies between two fetches
    // takes effect.
    FileCache c = cache();
    return fetchClassPath(c, {MavenRepository{root, std::nullopt}}, {{"org.fix", "lib", "[1.0,2.0)", "", "", {}}});
  }
};

TEST_F(ListingTest, ARangeTakesItsVersionsFromTheListingOfAnHttpRepository) {
  serveListing();
  std::string jar = server.url() + "/org/fix/lib/1.5/lib-1.5.jar";
  EXPECT_EQ(fetch(server.url()), std::vector<fs::path>{localFile(settings.location, jar)});
  EXPECT_EQ(server.hits("/org/fix/lib/"), 1);
  EXPECT_EQ(server.hits("/org/fix/lib/.sha1"), 0);  // a listing has no checksum
  // The URL ends in a slash, yet the listing is stored as a file of its own, for the offline run
  // below to read.
  EXPECT_TRUE(fs::exists(localFile(settings.location, server.url() + "/org/fix/lib/")));

  // The listing is kept like any changing file: a warm run needs no network.
  int hits = server.totalHits();
  settings.policies = {{CachePolicy::LocalOnly}};
  EXPECT_EQ(fetch(server.url()), std::vector<fs::path>{localFile(settings.location, jar)});
  EXPECT_EQ(server.totalHits(), hits);
}

TEST_F(ListingTest, ARangeTakesItsVersionsFromTheFolderOfAFileRepository) {
  EXPECT_EQ(fetch("file:" + (tmp / "repo").string()), std::vector<fs::path>{tmp / "repo/org/fix/lib/1.5/lib-1.5.jar"});
  EXPECT_FALSE(fs::exists(settings.location));
}

TEST_F(ListingTest, AListingThatShowsTheMetadataFileDoesNotStandInForIt) {
  serveListing("<a href=\"maven-metadata.xml\">maven-metadata.xml</a>");
  server.route("/org/fix/lib/maven-metadata.xml",
               [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  try {
    fetch(server.url());
    FAIL() << "expected a failure";
  } catch (const maven::ResolutionError& e) {
    EXPECT_THAT(e.toString(), HasSubstr("Error downloading org.fix:lib:[1.0,2.0)"));
    EXPECT_THAT(e.toString(),
                HasSubstr("HTTP status 500 while downloading " + server.url() + "/org/fix/lib/maven-metadata.xml"));
  }
}

TEST_F(ListingTest, AListingWithoutAMatchingVersionNamesItself) {
  // The one version listed, 3.0, lies outside the range, and the error must give the URL of the
  // page it was read from.
  server.route("/org/fix/lib/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<a href=\"3.0/\">3.0/</a>", "text/html");
  });
  try {
    fetch(server.url());
    FAIL() << "expected a failure";
  } catch (const maven::ResolutionError& e) {
    EXPECT_THAT(e.toString(), HasSubstr("No version available in [1.0,2.0) (" + server.url() + "/org/fix/lib/)"));
  }
}

}  // namespace
}  // namespace resolver
