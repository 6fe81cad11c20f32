#include "resolver/fetch/Fetch.hpp"
#include "resolver/maven/graph/Resolve.hpp"

#include <gmock/gmock.h>

#include "resolver/CachePath.hpp"
#include "resolver/FileCacheFixture.hpp"
#include "resolver/maven/FolderSource.hpp"

namespace resolver {
namespace {

using testing::FileCacheTest;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

const std::string kDebianRepository = "/usr/share/maven-repo";

std::string pom(const std::string& artifactId, const std::string& dependencies = "",
                const std::string& packaging = "") {
  return "<project><modelVersion>4.0.0</modelVersion><groupId>org.fix</groupId><artifactId>" + artifactId +
         "</artifactId><version>1.0</version>" + (packaging.empty() ? "" : "<packaging>" + packaging + "</packaging>") +
         "<dependencies>" + dependencies + "</dependencies></project>";
}

std::string dependency(const std::string& artifactId) {
  return "<dependency><groupId>org.fix</groupId><artifactId>" + artifactId +
         "</artifactId><version>1.0</version></dependency>";
}

class FetchTest : public FileCacheTest {
 protected:
  // A module with its POM and jar in the test repository folder.
  void module(const std::string& artifactId, const std::string& dependencies = "") {
    std::string base = "repo/org/fix/" + artifactId + "/1.0/" + artifactId + "-1.0";
    tmp.file(base + ".pom", pom(artifactId, dependencies));
    tmp.file(base + ".jar", testing::jarOf("jar of " + artifactId));
  }
  std::vector<fs::path> fetch(const std::vector<Repository>& repositories, const std::string& artifactId) {
    FileCache c = cache();
    return fetchClassPath(c, repositories, {{"org.fix", artifactId, "1.0", "", "", {}}});
  }
  Repository remoteRepository() const { return MavenRepository{server.url(), std::nullopt}; }
};

// A real graph from Debian's Maven repository, served over loopback: the
// files come in the order resolution lists them, each downloaded into the
// cache; once warm, the same class path comes from the cache alone.
TEST_F(FetchTest, FetchesARealGraphThroughTheCache) {
  if (!fs::exists(kDebianRepository + "/org/apache/maven/maven-core/3.8.7"))
    GTEST_SKIP() << "scripts/install-deps installs the Debian Maven repository";
  server.serveDirectory(kDebianRepository, true);
  maven::Dependency root{"org.apache.maven", "maven-core", "3.8.7", "", "", {}};
  maven::testing::FolderSource folder;
  std::vector<fs::path> expected;
  for (const auto& ref : maven::resolve({root}, {"file:" + kDebianRepository}, folder)) {
    if (ref.optional && !fs::exists(kDebianRepository + "/" + ref.path)) continue;
    expected.push_back(localFile(settings.location, server.url() + "/" + ref.path));
  }
  ASSERT_GT(expected.size(), 20u);

  FileCache cold = cache();
  std::vector<fs::path> classPath = fetchClassPath(cold, {remoteRepository()}, {root});
  EXPECT_EQ(classPath, expected);
  for (const auto& file : classPath) {
    std::string relative = file.lexically_relative(localFile(settings.location, server.url() + "/x").parent_path());
    EXPECT_EQ(read(file), read(kDebianRepository + "/" + relative)) << file;
  }

  int hits = server.totalHits();
  settings.policies = {{CachePolicy::LocalOnly}};
  FileCache warm = cache();
  EXPECT_EQ(fetchClassPath(warm, {remoteRepository()}, {root}), expected);
  EXPECT_EQ(server.totalHits(), hits);
}

// A warm cache resolves without asking an earlier repository that lacks the
// modules: here one whose connections break.
TEST_F(FetchTest, AWarmCacheNeedsNoNetwork) {
  module("app", dependency("lib") + dependency("nojar"));
  module("lib");
  tmp.file("repo/org/fix/nojar/1.0/nojar-1.0.pom", pom("nojar", "", "pom"));
  zelk::test::TestHttpServer empty;
  std::vector<fs::path> cold = fetch({MavenRepository{empty.url(), std::nullopt}, remoteRepository()}, "app");
  ASSERT_EQ(cold.size(), 2u);
  zelk::test::ClosingServer broken;
  int hits = server.totalHits();
  EXPECT_EQ(fetch({MavenRepository{broken.url(), std::nullopt}, remoteRepository()}, "app"), cold);
  EXPECT_EQ(server.totalHits(), hits);
  EXPECT_EQ(broken.accepted(), 0);
}

TEST_F(FetchTest, FileRepositoriesAreReadInPlace) {
  module("app", dependency("lib"));
  module("lib");
  tmp.file("ivy/org.fix/lib/1.0/ivy.xml",
           "<ivy-module><info organisation=\"org.fix\" module=\"lib\" revision=\"1.0\"/></ivy-module>");
  tmp.file("ivy/org.fix/lib/1.0/lib.jar", "jar of lib");
  IvyRepository ivy;
  ivy.pattern = "file:" + (tmp / "ivy").string() + "/[organisation]/[module]/[revision]/[artifact].[ext]";
  auto classPath = fetch({ivy, MavenRepository{"file:" + (tmp / "repo").string(), std::nullopt}}, "app");
  EXPECT_EQ(classPath,
            (std::vector<fs::path>{tmp / "repo/org/fix/app/1.0/app-1.0.jar", tmp / "ivy/org.fix/lib/1.0/lib.jar"}));
  EXPECT_FALSE(fs::exists(settings.location));
}

TEST_F(FetchTest, AJarTheRepositoryLacksIsLeftOutWhenOptional) {
  module("app", dependency("nojar"));
  tmp.file("repo/org/fix/nojar/1.0/nojar-1.0.pom", pom("nojar", "", "pom"));
  auto classPath = fetch({remoteRepository()}, "app");
  ASSERT_EQ(classPath.size(), 1u);
  EXPECT_EQ(classPath[0], localFile(settings.location, server.url() + "/org/fix/app/1.0/app-1.0.jar"));
  EXPECT_EQ(server.hits("/org/fix/nojar/1.0/nojar-1.0.jar"), 1);
  // Its absence is remembered: not asked for again.
  EXPECT_EQ(fetch({remoteRepository()}, "app"), classPath);
  EXPECT_EQ(server.hits("/org/fix/nojar/1.0/nojar-1.0.jar"), 1);
}

// No packaging means jar: a jar the server refuses or lacks fails the run,
// and once the server has it the next run fetches it.
TEST_F(FetchTest, AModuleWhosePackagingIsJarMustHaveItsJar) {
  module("app", dependency("lib") + dependency("plain"));
  module("lib");
  tmp.file("repo/org/fix/plain/1.0/plain-1.0.pom", pom("plain", "", "jar"));
  std::string lib = "/org/fix/lib/1.0/lib-1.0.jar", plain = "/org/fix/plain/1.0/plain-1.0.jar";
  server.route(lib, [](const httplib::Request&, httplib::Response& res) { res.status = 403; });
  try {
    fetch({remoteRepository()}, "app");
    FAIL() << "expected a failure";
  } catch (const FetchArtifactsError& e) {
    std::string l = server.url() + lib, p = server.url() + plain;
    EXPECT_EQ(*e.message(), "Error fetching artifacts:\n" + l + ": forbidden: " + l +
                                " (the module org.fix:lib:1.0 cannot be used without it)\n" + p + ": not found: " + p +
                                " (the module org.fix:plain:1.0 cannot be used without it)");
  }
  EXPECT_THROW(fetch({remoteRepository()}, "app"), FetchArtifactsError);
  EXPECT_EQ(server.hits(plain), 2);

  server.route(lib, [](const httplib::Request&, httplib::Response& res) {
    res.set_content(testing::jarOf("lib"), "application/java-archive");
  });
  server.route(lib + ".sha1", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(zelk::test::sha1Hex(testing::jarOf("lib")), "text/plain");
  });
  tmp.file("repo/org/fix/plain/1.0/plain-1.0.jar", testing::jarOf("jar of plain"));
  EXPECT_EQ(fetch({remoteRepository()}, "app").size(), 3u);
}

// A repository without checksum files that answers with a portal's page
// ("soft 404"): the page is not kept as the POM, so the next run, once the
// server is fixed, finds the module.
TEST_F(FetchTest, APomThatDoesNotParseIsNeverCached) {
  server.serveDirectory(tmp / "repo", false);
  module("app", dependency("lib"));
  module("lib");
  std::string pomPath = "/org/fix/lib/1.0/lib-1.0.pom", url = server.url() + pomPath;
  std::atomic<bool> portal{true};
  std::string realPom = pom("lib");
  server.route(pomPath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(portal ? "<html><body>Sign in</body></html>" : realPom, portal ? "text/html" : "text/xml");
  });
  fs::path cached = localFile(settings.location, url);
  try {
    fetch({remoteRepository()}, "app");
    FAIL() << "expected a failure";
  } catch (const maven::ResolutionError& e) {
    EXPECT_THAT(*e.message(), HasSubstr("Malformed POM " + url + ": no <project> element (downloaded, not kept as " +
                                        cached.string() + ")"));
  }
  EXPECT_FALSE(fs::exists(cached));
  portal = false;
  EXPECT_EQ(fetch({remoteRepository()}, "app").size(), 2u);
}

// A cached POM that does not parse (one kept from such a repository before
// downloads were checked, say) counts as absent: removed and fetched again;
// where that cannot be done, the message names the file and the URL.
TEST_F(FetchTest, ACachedPomThatDoesNotParseIsFetchedAgain) {
  server.serveDirectory(tmp / "repo", false);
  module("app", dependency("lib"));
  module("lib");
  ASSERT_EQ(fetch({remoteRepository()}, "app").size(), 2u);
  std::string pomPath = "/org/fix/lib/1.0/lib-1.0.pom", url = server.url() + pomPath;
  fs::path cached = localFile(settings.location, url);
  std::ofstream(cached, std::ios::trunc) << "<html>gateway timeout</html>";

  settings.policies = {{CachePolicy::LocalOnly}};
  try {
    fetch({remoteRepository()}, "app");
    FAIL() << "expected a failure";
  } catch (const maven::ResolutionError& e) {
    EXPECT_THAT(*e.message(),
                HasSubstr("Malformed POM " + url + ": no <project> element (cached as " + cached.string() +
                          ", which is removed); fetching it again: not in the cache: " + url));
  }
  settings.policies = defaultPolicies();
  std::ofstream(cached, std::ios::trunc) << "<html>gateway timeout</html>";
  EXPECT_EQ(fetch({remoteRepository()}, "app").size(), 2u);
  EXPECT_EQ(server.hits(pomPath), 2);
  EXPECT_EQ(read(cached), pom("lib"));
}

// A jar is kept only when it starts like a zip: a portal's page served in
// its place (no checksum files to tell) fails the run and is not kept, so
// the next run, once the server is mended, gets the jar. An empty zip (its
// end record alone) is a zip.
TEST_F(FetchTest, OnlyAZipIsKeptAsAJar) {
  server.serveDirectory(tmp / "repo", false);
  module("app", dependency("lib") + dependency("empty"));
  module("lib");
  module("empty");
  tmp.file("repo/org/fix/empty/1.0/empty-1.0.jar", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  std::string jarPath = "/org/fix/lib/1.0/lib-1.0.jar", url = server.url() + jarPath;
  std::atomic<bool> portal{true};
  server.route(jarPath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(portal ? "<html><body>Sign in</body></html>" : testing::jarOf("lib"), "text/html");
  });
  try {
    fetch({remoteRepository()}, "app");
    FAIL() << "expected a failure";
  } catch (const FetchArtifactsError& e) {
    EXPECT_EQ(*e.message(), "Error fetching artifacts:\n" + url + ": not a zip archive: " + url + " (not kept)");
  }
  EXPECT_FALSE(fs::exists(localFile(settings.location, url)));
  portal = false;
  EXPECT_EQ(fetch({remoteRepository()}, "app").size(), 3u);

  // A page kept as the jar before downloads were checked is fetched again.
  std::ofstream(localFile(settings.location, url), std::ios::trunc) << "<html><body>Sign in</body></html>";
  EXPECT_EQ(fetch({remoteRepository()}, "app").size(), 3u);
  EXPECT_EQ(read(localFile(settings.location, url)), testing::jarOf("lib"));
}

// A POM of a local repository that does not parse is that repository's
// failure, as for a download: the next repository is tried, and the user's
// file is left as it is.
TEST_F(FetchTest, AMalformedPomOfALocalRepositoryGoesOnToTheNext) {
  module("app", dependency("lib"));
  module("lib");
  fs::path local = tmp.file("local/org/fix/lib/1.0/lib-1.0.pom", "<html>half written</html>");
  Repository folder = MavenRepository{"file:" + (tmp / "local").string(), std::nullopt};
  EXPECT_EQ(fetch({folder, remoteRepository()}, "app").size(), 2u);
  EXPECT_EQ(read(local), "<html>half written</html>");

  // With no other repository, the message names the file and says it is kept.
  try {
    fetch({folder}, "lib");
    FAIL() << "expected a failure";
  } catch (const maven::ResolutionError& e) {
    EXPECT_THAT(*e.message(), HasSubstr("Malformed POM file:" + local.string() +
                                        ": no <project> element (in a local repository, left as it is)"));
  }
  EXPECT_EQ(read(local), "<html>half written</html>");
}

TEST_F(FetchTest, DownloadFailuresNameEveryFile) {
  module("app", dependency("lib"));
  module("lib");
  std::string jar = "/org/fix/lib/1.0/lib-1.0.jar";
  server.route(jar, [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  try {
    fetch({remoteRepository()}, "app");
    FAIL() << "expected a failure";
  } catch (const FetchArtifactsError& e) {
    std::string url = server.url() + jar;
    EXPECT_EQ(*e.message(),
              "Error fetching artifacts:\n" + url + ": download error: HTTP status 500 while downloading " + url);
  }
}

TEST_F(FetchTest, AMissingModuleNamesTheUrlsTried) {
  module("app", dependency("absent"));
  try {
    fetch({remoteRepository()}, "app");
    FAIL() << "expected a failure";
  } catch (const maven::ResolutionError& e) {
    EXPECT_THAT(e.toString(), HasSubstr("org.fix:absent:1.0"));
    EXPECT_THAT(e.toString(), HasSubstr(server.url() + "/org/fix/absent/1.0/absent-1.0.pom"));
  }
}

TEST_F(FetchTest, AModulePublishedAfterAFailedRunIsFoundByTheNext) {
  // A missing POM is not remembered: only the files of a module whose POM
  // was found are.
  module("app", dependency("late"));
  EXPECT_THROW(fetch({remoteRepository()}, "app"), maven::ResolutionError);
  module("late");
  EXPECT_EQ(fetch({remoteRepository()}, "app").size(), 2u);
}

// The version list of a range is a changing file: found missing, that is
// remembered for its time to live, the error says so, and "update" asks again.
TEST_F(FetchTest, ARememberedAbsenceIsNamedAndUpdateChecksAgain) {
  std::string dependsOnRange =
      "<dependency><groupId>org.fix</groupId><artifactId>lib</artifactId><version>[1.0,2.0)</version></dependency>";
  module("app", dependsOnRange);
  module("lib");
  std::string metadata = "/org/fix/lib/maven-metadata.xml";
  EXPECT_THROW(fetch({remoteRepository()}, "app"), maven::ResolutionError);
  tmp.file("repo" + metadata,
           "<metadata><versioning><versions><version>1.0</version></versions></versioning></metadata>");
  try {
    fetch({remoteRepository()}, "app");
    FAIL() << "expected a failure";
  } catch (const maven::ResolutionError& e) {
    EXPECT_THAT(*e.message(), HasSubstr("not found: " + server.url() + metadata + " (found missing earlier, as "));
    EXPECT_THAT(*e.message(), HasSubstr("COURSIER_MODE=update checks again"));
  }
  EXPECT_EQ(server.hits(metadata), 1);
  settings.policies = {{CachePolicy::Update}};
  EXPECT_EQ(fetch({remoteRepository()}, "app").size(), 2u);
}

}  // namespace
}  // namespace resolver
