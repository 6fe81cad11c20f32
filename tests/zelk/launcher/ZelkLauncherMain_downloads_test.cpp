// End-to-end runs of the zelk executable that download the test engine from
// a loopback repository into a fresh cache: what a user reads when a
// download cannot go as it should.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "support/TestHttpServer.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Workspace;
using testing::ZelkRun;
namespace fs = std::filesystem;

// The common stem of the engine's files in the repository. Tests append ".pom", ".jar" or
// ".jar.sha1" to form a path on the server.
const std::string kEngine = "/com/vundrel/zelk-runner-daemon_3/0.1.0/zelk-runner-daemon_3-0.1.0";

class DownloadsTest : public ::testing::Test {
 protected:
  DownloadsTest() { server.serveDirectory(ZELK_TEST_REPOSITORY, false); }

  std::map<std::string, std::string> environment(std::map<std::string, std::string> extra = {}) const {
    // emplace leaves a key that is already present, so a value given by a test wins over these
    // defaults. Both entries in turn replace the Workspace's own repository and cache, so each
    // test starts with an empty cache inside its temporary home.
    extra.emplace("COURSIER_REPOSITORIES", server.url());
    extra.emplace("COURSIER_CACHE", (ws.home() / "coursier").string());
    return extra;
  }
  ZelkRun run(std::map<std::string, std::string> extra = {}) const {
    return ws.run({"--no-daemon", "print:ran"}, environment(std::move(extra)));
  }

  Workspace ws;
  test::TestHttpServer server;
};

TEST_F(DownloadsTest, AFileTheDiskRefusesIsNamedWithTheReason) {
  // The limit lets the POM and the checksums through, not the jar.
  platform::ProcessSetup setup = ws.launcherSetup({"--no-daemon", "print:ran"}, environment());
  // The shell sets the file size limit and then becomes the launcher: "sh" fills $0, and the
  // launcher's command arrives as "$@". Ignoring XFSZ carries over through exec. Without it, the
  // signal for crossing the limit would kill the launcher before it could report the failed write.
  setup.command.insert(setup.command.begin(), {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$@\"", "sh"});
  ZelkRun run = ws.runSetup(setup, "");
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("download error: could not write "));
  EXPECT_THAT(run.err, HasSubstr(".zelk-runner-daemon_3-0.1.0.jar.part (File too large) while downloading " +
                                 server.url() + kEngine + ".jar"));
  // A full-size refusal by the disk must not lead to a second download of the jar.
  EXPECT_EQ(server.hits(kEngine + ".jar"), 1);
}

TEST_F(DownloadsTest, OfflineWithAColdCacheSaysTheFileIsNotCached) {
  // The call needs this->, because the variable being declared already hides the method of the
  // same name.
  ZelkRun run = this->run({{"COURSIER_MODE", "offline"}});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("not in the cache: " + server.url() + kEngine + ".pom ("));
  EXPECT_THAT(run.err, HasSubstr("the cache mode is offline (COURSIER_MODE), so it is not downloaded"));
  // Offline mode must stop before the network: the server sees no request at all, not even for the
  // POM.
  EXPECT_EQ(server.totalHits(), 0);
}

TEST_F(DownloadsTest, ARepositoryWithoutChecksumsIsReportedOnceAndNotAsAFailure) {
  fs::path copy = ws.home() / "unsigned";
  for (const auto& entry : fs::recursive_directory_iterator(ZELK_TEST_REPOSITORY)) {
    fs::path target = copy / fs::relative(entry.path(), ZELK_TEST_REPOSITORY);
    if (entry.is_directory())
      fs::create_directories(target);
    else if (entry.path().extension() != ".sha1")
      fs::copy_file(entry.path(), target);
  }
  server.serveDirectory(copy, false);
  ZelkRun run = this->run();
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "ran\n");
  EXPECT_THAT(testing::linesStartingWith(run.err, "Failed"), IsEmpty()) << run.err;
  EXPECT_EQ(testing::linesStartingWith(run.err, "No checksum files in " + server.url() + " (").size(), 1u) << run.err;
  EXPECT_EQ(server.hits(kEngine + ".jar.sha1"), 1);
}

// A portal's page served for the engine's jar, with no checksum to tell: the
// run fails naming the jar, keeps nothing, and once the server is mended the
// next run gets the engine.
TEST_F(DownloadsTest, APageServedAsTheEnginesJarIsNotKept) {
  std::atomic<bool> portal{true};
  server.route(kEngine + ".jar.sha1", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.route(kEngine + ".jar", [&](const httplib::Request&, httplib::Response& res) {
    std::string jar;
    if (!portal) {
      std::ifstream in(std::string(ZELK_TEST_REPOSITORY) + kEngine + ".jar", std::ios::binary);
      jar.assign(std::istreambuf_iterator<char>(in), {});
    }
    res.set_content(portal ? "<html><body>Sign in to the network</body></html>" : jar, "text/html");
  });
  ZelkRun refused = run();
  EXPECT_EQ(refused.code, 1);
  std::string url = server.url() + kEngine + ".jar";
  EXPECT_THAT(refused.err, HasSubstr(url + ": not a zip archive: " + url + " (not kept)")) << refused.err;
  portal = false;
  ZelkRun mended = run();
  ASSERT_EQ(mended.code, 0) << mended.err;
  EXPECT_EQ(mended.out, "ran\n");
}

TEST_F(DownloadsTest, AnUnreachableProxyIsNamedAsTheProxy) {
  fs::create_directories(ws.home() / ".m2");
  // The settings go into the run's own home folder, which the Workspace passes as HOME, so the
  // real user's settings play no part.
  std::ofstream(ws.home() / ".m2/settings.xml")
      << "<settings><proxies><proxy><host>127.0.0.1</host><port>9</port></proxy></proxies></settings>";
  ZelkRun run = this->run();
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("download error: cannot reach the proxy 127.0.0.1:9 ("));
  EXPECT_THAT(run.err, HasSubstr("while downloading " + server.url() + kEngine + ".pom"));
  // With the proxy out of reach, the launcher must not fall back to a direct connection, so the
  // server stays untouched.
  EXPECT_EQ(server.totalHits(), 0);
}

}  // namespace
}  // namespace zelk::launcher
