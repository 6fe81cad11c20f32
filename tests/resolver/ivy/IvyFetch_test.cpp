// An Ivy repository served over loopback HTTP, resolved and downloaded
// through the cache together with a Maven one.
#include <gmock/gmock.h>

#include "resolver/CachePath.hpp"
#include "resolver/FileCacheFixture.hpp"
#include "resolver/RepositoryParser.hpp"
#include "resolver/fetch/Fetch.hpp"
#include "resolver/ivy/IvyFixtures.hpp"

namespace resolver::ivy {
namespace {

using ::testing::HasSubstr;
using testing::ivyDep;
using testing::ivyXml;
namespace fs = std::filesystem;

// Publishes Ivy modules under repo/ivy and Maven ones under repo/maven, which the server offers as
// /ivy and /maven, so one fetch can cross between both kinds.
class IvyFetch : public resolver::testing::FileCacheTest {
 protected:
  // With `jar` false the descriptor still declares its jar, so the module resolves but its
  // download cannot succeed.
  void ivyModule(const std::string& coordinates, const std::string& dependencies, bool jar = true) {
    std::vector<std::string> p = maven::testing::parts(coordinates);
    std::string base = "ivy/" + p[0] + "/" + p[1] + "/" + p[2];
    tmp.file("repo/" + base + "/ivys/ivy.xml", ivyXml(coordinates, dependencies));
    if (jar) tmp.file("repo/" + base + "/jars/" + p[1] + ".jar", resolver::testing::jarOf("jar of " + coordinates));
  }
  void mavenModule(const std::string& artifactId, const std::string& dependencies) {
    std::string base = "repo/maven/org/m/" + artifactId + "/1.0/" + artifactId + "-1.0";
    tmp.file(base + ".pom", "<project><groupId>org.m</groupId><artifactId>" + artifactId +
                                "</artifactId><version>1.0</version><dependencies>" + dependencies +
                                "</dependencies></project>");
    tmp.file(base + ".jar", resolver::testing::jarOf("jar of " + artifactId));
  }
  // `ivyRoot` replaces the root of the Ivy repository alone; the Maven one stays on the server,
  // and comes second.
  std::vector<Repository> repositories(const std::string& ivyRoot = "") const {
    return {std::get<Repository>(
                parseRepository("ivy:" + (ivyRoot.empty() ? server.url() + "/ivy" : ivyRoot) + "/[defaultPattern]")),
            MavenRepository{server.url() + "/maven", std::nullopt}};
  }
  std::vector<fs::path> fetch(const std::string& org, const std::string& name, const std::string& ivyRoot = "") {
    // A new cache for each call, so that a test can change `settings` between two fetches and have
    // the second one follow them.
    FileCache c = cache();
    return fetchClassPath(c, repositories(ivyRoot), {{org, name, "1.0", "", "", {}}});
  }
  // A web server's listing page of the folder `path`, linking to `entries`.
  void serveListing(const std::string& path, const std::vector<std::string>& entries) {
    // The parent link is there as on a real listing page; it must not be taken for a revision.
    std::string page = "<html><body><a href=\"../\">Parent Directory</a>";
    for (const std::string& e : entries) page += "<a href=\"" + e + "\">" + e + "</a>";
    // The page is captured by value because the handler runs after this function has returned.
    server.route(path, [page](const httplib::Request&, httplib::Response& res) {
      res.set_content(page + "</body></html>", "text/html");
    });
  }
  // org.i:app asks for a range and both latest forms of modules published in
  // several revisions, some listed without a descriptor.
  void publishDynamicRevisions() {
    // Each dependency tests one rule: lib the bounds of a range, rel that a snapshot is no
    // release, int that latest.integration accepts one.
    ivyModule("org.i:app:1.0", ivyDep("org.i:lib:[1.0,2.0)", "compile->default") +
                                   ivyDep("org.i:rel:latest.release", "compile->default") +
                                   ivyDep("org.i:int:latest.integration", "compile->default"));
    for (const char* m : {"org.i:lib:1.0", "org.i:lib:1.5", "org.i:lib:2.0", "org.i:rel:1.0", "org.i:rel:2.0-SNAPSHOT",
                          "org.i:int:1.0", "org.i:int:2.0-SNAPSHOT"})
      ivyModule(m, "");
    // 1.7 is the highest revision inside [1.0,2.0), so it is the first choice for lib, and only
    // its missing ivy.xml makes the resolution fall back to 1.5.
    fs::create_directories(tmp / "repo/ivy/org.i/lib/1.7");  // no descriptor
    // The pages have to name the same revisions as the folders above: resolution over HTTP reads
    // these, while a file repository reads the folders.
    serveListing("/ivy/org.i/lib/", {"1.0/", "1.5/", "1.7/", "2.0/"});
    serveListing("/ivy/org.i/rel/", {"1.0/", "2.0-SNAPSHOT/"});
    serveListing("/ivy/org.i/int/", {"1.0/", "2.0-SNAPSHOT/"});
  }
  // Where the cache keeps the file downloaded from `path` on the server, under the current
  // `settings.location`.
  fs::path cached(const std::string& path) const { return localFile(settings.location, server.url() + "/" + path); }
};

TEST_F(IvyFetch, IvyAndMavenModulesComeThroughTheCache) {
  ivyModule("org.i:app:1.0", ivyDep("org.m:lib:1.0", "compile->default(compile)"));
  // The Maven module leads back to an Ivy one, so the graph goes from Ivy to Maven and to Ivy
  // again.
  mavenModule("lib",
              "<dependency><groupId>org.i</groupId><artifactId>util</artifactId><version>1.0</version></dependency>");
  ivyModule("org.i:util:1.0", "");
  std::vector<fs::path> expected{cached("ivy/org.i/app/1.0/jars/app.jar"), cached("maven/org/m/lib/1.0/lib-1.0.jar"),
                                 cached("ivy/org.i/util/1.0/jars/util.jar")};
  EXPECT_EQ(fetch("org.i", "app"), expected);
  EXPECT_EQ(read(expected[2]), resolver::testing::jarOf("jar of org.i:util:1.0"));
  EXPECT_TRUE(fs::exists(cached("ivy/org.i/app/1.0/ivys/ivy.xml")));
  EXPECT_EQ(server.hits("/ivy/org.i/app/1.0/ivys/ivy.xml.sha1"), 1);  // checked like any file

  int hits = server.totalHits();
  // With the local policy the second run can use only what the first one stored, descriptors and
  // POMs as well as jars; the unchanged hit count shows that nothing was asked for again.
  settings.policies = {{CachePolicy::LocalOnly}};
  EXPECT_EQ(fetch("org.i", "app"), expected);
  EXPECT_EQ(server.totalHits(), hits);
}

TEST_F(IvyFetch, RangesAndLatestTakeRevisionsFromTheListingPage) {
  publishDynamicRevisions();
  // 2.0 of lib is shut out by the open end of the range, and 1.7 by its lack of a descriptor. rel
  // stays at 1.0 since 2.0 is only a snapshot, which int takes.
  std::vector<fs::path> expected{cached("ivy/org.i/app/1.0/jars/app.jar"), cached("ivy/org.i/lib/1.5/jars/lib.jar"),
                                 cached("ivy/org.i/rel/1.0/jars/rel.jar"),
                                 cached("ivy/org.i/int/2.0-SNAPSHOT/jars/int.jar")};
  EXPECT_EQ(fetch("org.i", "app"), expected);
  EXPECT_EQ(server.hits("/ivy/org.i/lib/"), 1);
  // A listing is a generated page, so no checksum is requested for it, unlike the ivy.xml files.
  EXPECT_EQ(server.hits("/ivy/org.i/lib/.sha1"), 0);
  EXPECT_EQ(server.hits("/ivy/org.i/lib/1.7/ivys/ivy.xml"), 1);  // tried, then passed over

  // The listings are kept like any changing file: a warm run needs no network.
  int hits = server.totalHits();
  settings.policies = {{CachePolicy::LocalOnly}};
  EXPECT_EQ(fetch("org.i", "app"), expected);
  EXPECT_EQ(server.totalHits(), hits);
}

TEST_F(IvyFetch, RangesAndLatestTakeRevisionsFromTheFolderOfAFileRepository) {
  publishDynamicRevisions();
  fs::path ivy = tmp / "repo/ivy";
  // Files of a file repository are used where they lie: the class path names the repository's own
  // jars, not copies in the cache.
  EXPECT_EQ(fetch("org.i", "app", "file:" + ivy.string()),
            (std::vector<fs::path>{ivy / "org.i/app/1.0/jars/app.jar", ivy / "org.i/lib/1.5/jars/lib.jar",
                                   ivy / "org.i/rel/1.0/jars/rel.jar", ivy / "org.i/int/2.0-SNAPSHOT/jars/int.jar"}));
  // Neither the listing pages registered above nor the Maven repository on the server may be
  // asked, as the folder holds every module.
  EXPECT_EQ(server.totalHits(), 0);
}

TEST_F(IvyFetch, APublishedJarThatIsMissingFailsNamingItsUrl) {
  // The descriptor is found, so resolution succeeds and the failure comes from the download, as a
  // FetchArtifactsError instead of a ResolutionError.
  ivyModule("org.i:app:1.0", "", false);
  try {
    fetch("org.i", "app");
    FAIL() << "expected a failure";
  } catch (const FetchArtifactsError& e) {
    EXPECT_THAT(e.message().value_or(""), HasSubstr(server.url() + "/ivy/org.i/app/1.0/jars/app.jar: not found"));
  }
}

}  // namespace
}  // namespace resolver::ivy
