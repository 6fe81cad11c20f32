// A launcher killed in the middle of a download leaves no file that a later
// run would take as cached: the download goes to a side file that is renamed
// into place only once it is complete.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "resolver/CachePath.hpp"
#include "support/TestHttpServer.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace resolver {
namespace {

namespace fs = std::filesystem;
using zelk::launcher::testing::Workspace;

// Waits up to ten seconds for `done`.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(FileCacheKilledDownload, LeavesNoFinalFileAndTheNextRunDownloadsAgain) {
  std::string version = zelk::constants::BuildInfo::zelkVersion().value_or("");
  std::string jarPath = "/com/vundrel/zelk-runner-daemon_3/" + version + "/zelk-runner-daemon_3-" + version + ".jar";
  std::string jar = zelk::launcher::testing::readText(zelk::launcher::testing::engineJar(version));
  ASSERT_GT(jar.size(), 100u);

  // The jar's first half, then nothing until the test lets go; whole once `stall` is off.
  std::atomic<bool> stall{true}, stalled{false}, letGo{false};
  zelk::test::TestHttpServer server;
  server.serveDirectory(ZELK_TEST_REPOSITORY, false);
  server.route(jarPath, [&](const httplib::Request&, httplib::Response& res) {
    if (!stall) {
      res.set_content(jar, "application/java-archive");
      return;
    }
    res.set_content_provider(jar.size(), "application/java-archive",
                             [&](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) {
                                 stalled = true;
                                 for (int i = 0; i < 3000 && !letGo; ++i)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                 return false;
                               }
                               return sink.write(jar.data(), jar.size() / 2);
                             });
  });

  Workspace ws;
  fs::path cache = ws.root().parent_path() / "cache";
  std::map<std::string, std::string> env = {{"COURSIER_REPOSITORIES", server.url()},
                                            {"COURSIER_CACHE", cache.string()}};
  fs::path local = localFile(cache, server.url() + jarPath);
  fs::path part = local.parent_path() / ("." + local.filename().string() + ".part");

  platform::Process launcher = platform::Process::start(ws.launcherSetup({"--no-daemon", "print:done"}, env));
  ASSERT_TRUE(eventually([&] { return stalled.load(); }));
  // The server has sent half the jar and waits: the half is on disk, under another name.
  EXPECT_TRUE(eventually([&] { return fs::exists(part) && fs::file_size(part) == jar.size() / 2; }));
  EXPECT_FALSE(fs::exists(local)) << "a download in progress is visible under its final name";
  launcher.kill();
  launcher.waitFor();
  EXPECT_FALSE(fs::exists(local)) << "a killed download was left under its final name";
  letGo = true;

  stall = false;
  zelk::launcher::testing::ZelkRun run = ws.run({"--no-daemon", "print:done"}, env);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "done\n");
  EXPECT_EQ(zelk::launcher::testing::readText(local), jar);
  EXPECT_EQ(server.hits(jarPath), 2);
}

}  // namespace
}  // namespace resolver
