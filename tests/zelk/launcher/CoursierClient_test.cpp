/*
 * Exercises how the launcher gets the engine's class path: a cache file holding one keyed value,
 * in front of a resolution that downloads over HTTP. The cache tests call `cached` with a counting
 * computation, so reuse and recomputation show in the counter and in the file's text. The
 * resolution tests serve a repository folder on loopback and judge by the returned paths, the
 * servers' hit counts and the cache file. The fixtures keep both caches inside a temporary folder.
 */
#include "zelk/launcher/CoursierClient.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

#include "base/toolbox/Files.hpp"
#include "support/TestHttpServer.hpp"
#include "zelk/api/TempFolder.hpp"
#include "zelk/launcher/TestRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Path = std::filesystem::path;
using ClassPath = std::vector<std::string>;  // the texts of its files

// A file that can't be read gives the same "" as an empty one, so a missing cache file shows up as
// a text mismatch.
std::string read(const Path& file) { return zelk::toolbox::readWholeFile(file).value_or(""); }

api::JsonFormat<std::string> textFormat = api::JsonFormat<std::string>::derived();

TEST(CoursierClient, CacheDirIsUnderTheOutputDirectory) {
  EXPECT_EQ(CoursierClient::cacheDir("/w/out"), Path("/w/out/zelk-daemon/cache"));
}

TEST(CoursierClient, FromPotentiallyRelativeSerializedPath) {
  EXPECT_EQ(CoursierClient::fromPotentiallyRelativeSerializedPath("/a/b.jar"), Path("/a/b.jar"));
  EXPECT_EQ(CoursierClient::fromPotentiallyRelativeSerializedPath("b.jar"), std::filesystem::current_path() / "b.jar");
}

class CachedTest : public ::testing::Test {
 protected:
  // The default `valid` accepts any value, which leaves the key alone to decide. The computation
  // returns the same text each time, so only `computed` tells a recomputation from a reuse.
  std::string run(
      const std::string& key, std::function<bool(const std::string&)> valid = [](const std::string&) { return true; }) {
    return CoursierClient::cached<std::string>(
        file, key, valid,
        [&] {
          ++computed;
          return std::string("fresh");
        },
        textFormat);
  }

  api::testing::TempFolder tmp;
  Path file = tmp / "out/zelk-daemon/cache/entry";
  int computed = 0;
};

// The counter goes 1 for k1, stays 1 on the repeat, becomes 2 for k2, and reaches 4 after the two
// validity checks that don't hold.
TEST_F(CachedTest, ComputesOnceThenReusesWhileTheKeyAndValueHold) {
  EXPECT_EQ(run("k1"), "fresh");
  // The entry is a two-element JSON array, key first and then the value in the given format.
  EXPECT_EQ(read(file), R"(["k1","fresh"])");
  // Keys can hold repository credentials: the file is private to its owner.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(run("k1"), "fresh");
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(run("k2"), "fresh");
  EXPECT_EQ(computed, 2);
  // The file has room for one entry: k2 has replaced k1, not joined it.
  EXPECT_EQ(read(file), R"(["k2","fresh"])");
  EXPECT_EQ(run("k2", [](const std::string&) { return false; }), "fresh");
  // A check that throws counts as a rejection: the exception stays inside `cached` and the value
  // is computed again.
  EXPECT_EQ(run("k2", [](const std::string&) -> bool { throw std::runtime_error("broken"); }), "fresh");
  EXPECT_EQ(computed, 4);
}

TEST_F(CachedTest, DamagedFilesAreRecomputedSilently) {
  // Wrong in turn: an object for the array, a missing value, no JSON, a value of the wrong type, a
  // third element, an empty file. Where a key is present it matches, so the shape alone causes the
  // recomputation.
  for (const char* content : {R"({"k":"v"})", R"(["k"])", "not json", R"(["k",{}])", R"(["k","v","w"])", ""}) {
    tmp.file("out/zelk-daemon/cache/entry", content);
    computed = 0;
    EXPECT_EQ(run("k"), "fresh") << content;
    EXPECT_EQ(computed, 1) << content;
  }
  tmp.file("out/zelk-daemon/cache/entry", R"(["k","stored \u00e9"])");
  EXPECT_EQ(run("k"), "stored \xC3\xA9");
}

TEST_F(CachedTest, AFailedComputationWritesNothing) {
  // The computation's exception reaches the caller with its type kept, and no entry is left for a
  // later call to find.
  EXPECT_THROW(CoursierClient::cached<std::string>(
                   file, "k", [](const std::string&) { return true; },
                   []() -> std::string { throw lang::RuntimeException("no"); }, textFormat),
               lang::RuntimeException);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The engine from the test repository, served on loopback.
class ResolveZelkDaemonTest : public ::testing::Test {
 protected:
  ResolveZelkDaemonTest() {
    server.serveDirectory(ZELK_TEST_REPOSITORY, false);
    // `env` is read when `resolve` is called, so a test can still change these entries after
    // construction.
    env = {{"COURSIER_CACHE", (tmp / "coursier").string()},
           {"COURSIER_REPOSITORIES", server.url()},
           {"COURSIER_PROGRESS", "false"}};
  }

  // The engine's class path of a run in `tmp` (its output folder tmp/out).
  ClassPath resolve(const std::vector<std::string>& repositories) {
    return CoursierClient::resolveZelkDaemon(testing::testRunWith(tmp.root(), env), repositories);
  }

  api::testing::TempFolder tmp;
  test::TestHttpServer server;
  std::map<std::string, std::string> env;
};

TEST_F(ResolveZelkDaemonTest, ResolvesTheEngineOnceAndThenReadsTheCacheFile) {
  ClassPath classPath = resolve({});
  ASSERT_EQ(classPath.size(), 1u);
  // The prefix stops at the escaped colon because the port that follows differs between runs.
  EXPECT_THAT(classPath[0], StartsWith((tmp / "coursier/http/127.0.0.1%3A").string()));
  EXPECT_THAT(classPath[0], HasSubstr("/com/vundrel/zelk-runner-daemon_3/"));
  EXPECT_TRUE(std::filesystem::exists(classPath[0]));
  Path cacheFile = tmp / "out/zelk-daemon/cache/zelk-daemon-classpath";
  // In the repository layout a jar's folder is named after its version, which spares the test a
  // fixed version number.
  std::string version = Path(classPath[0]).parent_path().filename().string();
  // The key is the version, a space, the variable's repositories, "|" and the configured ones, of
  // which there are none here.
  EXPECT_EQ(read(cacheFile), "[\"" + version + " " + server.url() + "|\",[\"" + classPath[0] + "\"]]");

  int hits = server.totalHits();
  EXPECT_EQ(resolve({}), classPath);
  EXPECT_EQ(server.totalHits(), hits);  // no resolution at all

  // The key still matches, but an entry naming a deleted jar no longer holds, so the jar is
  // fetched again to the same path.
  std::filesystem::remove(classPath[0]);
  EXPECT_EQ(resolve({}), classPath);
  EXPECT_GT(server.totalHits(), hits);
  EXPECT_TRUE(std::filesystem::exists(classPath[0]));
}

TEST_F(ResolveZelkDaemonTest, ConfiguredRepositoriesComeFirst) {
  test::TestHttpServer empty;
  empty.serveDirectory(tmp / "nothing", false);
  ClassPath classPath = resolve({empty.url()});
  ASSERT_EQ(classPath.size(), 1u);
  EXPECT_GT(empty.totalHits(), 0);  // asked first, had nothing
}

TEST_F(ResolveZelkDaemonTest, MirrorsApply) {
  auto mirrors =
      tmp.file("mirrors.properties", "test.from=http://127.0.0.1:9/unreachable\ntest.to=" + server.url() + "\n");
  env["COURSIER_MIRRORS"] = mirrors.string();
  ClassPath classPath = resolve({"http://127.0.0.1:9/unreachable"});
  ASSERT_EQ(classPath.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(classPath[0]));
}

// A repository that answers only with Basic credentials, reached through a
// mirror, both from the shared configuration file.
TEST_F(ResolveZelkDaemonTest, TheSharedConfigurationFileGivesCredentialsAndMirrors) {
  test::TestHttpServer secure;
  secure.catchAll([](const httplib::Request& req, httplib::Response& res) {
    // The realm in this challenge is the one the configured credentials name.
    if (req.get_header_value("Authorization") != "Basic YWxpY2U6czNjcmV0") {  // alice:s3cret
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"Team\"");
      return;
    }
    std::optional<std::string> content = toolbox::readWholeFile(std::string(ZELK_TEST_REPOSITORY) + req.path);
    if (!content) {
      res.status = 404;
      return;
    }
    res.set_content(*content, "application/octet-stream");
  });
  std::string unreachable = "http://127.0.0.1:9/team";
  // A mirror entry reads "to=from", so requests for the unreachable address go to `secure`.
  auto config = tmp.file("config.json", R"({"repositories": {
      "credentials": [{"host": "127.0.0.1", "user": "alice", "password": "s3cret", "realm": "Team"}],
      "mirrors": [")" + secure.url() +
                                            "/=" + unreachable + R"("]}})");
  env["SCALA_CLI_CONFIG"] = config.string();
  // This is now the only repository, so a resolved jar must have come through the mirror; the zero
  // hits on `server` confirm it.
  env["COURSIER_REPOSITORIES"] = unreachable;
  ClassPath classPath = resolve({});
  ASSERT_EQ(classPath.size(), 1u);
  // Downloads with credentials are kept apart from anonymous ones.
  EXPECT_THAT(classPath[0], StartsWith((tmp / "coursier/http/alice%40127.0.0.1%3A").string()));
  EXPECT_EQ(server.totalHits(), 0);
  EXPECT_GT(secure.totalHits(), 0);
}

TEST_F(ResolveZelkDaemonTest, BadRepositoriesAndMissingArtifactsFailClearly) {
  try {
    resolve({"foo"});
    FAIL() << "expected a failure";
  } catch (const lang::RuntimeException& e) {
    EXPECT_EQ(e.toString(),
              "java.lang.RuntimeException: Invalid repository string:\n"
              "  Error parsing URL foo (no protocol: foo)\n\n");
  }
  env["COURSIER_REPOSITORIES"] = server.url() + "/elsewhere";
  try {
    resolve({});
    FAIL() << "expected a failure";
  } catch (const lang::RuntimeException& e) {
    EXPECT_EQ(e.typeName(), "java.lang.RuntimeException");
    EXPECT_THAT(e.toString(), HasSubstr("zelk-runner-daemon_3"));
    EXPECT_THAT(e.toString(), HasSubstr(server.url() + "/elsewhere/com/vundrel/zelk-runner-daemon_3/"));
  }
  // Neither failure has left a cache entry, so a later run resolves afresh.
  EXPECT_FALSE(std::filesystem::exists(tmp / "out/zelk-daemon/cache/zelk-daemon-classpath"));
}

}  // namespace
}  // namespace zelk::launcher
