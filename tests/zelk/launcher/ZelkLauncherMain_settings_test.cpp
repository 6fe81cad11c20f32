// Odd but legal settings given to the launcher as it is shipped: each means
// what it says, and a wrong one is reported by its name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "support/TestHttpServer.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using testing::kUnset;
using ::testing::Not;
using ::testing::StartsWith;
using testing::Workspace;
using testing::ZelkRun;
namespace fs = std::filesystem;

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The tests run the launcher with the C++ runtime linked in, as it ships; a
// failure that leaves one-time initialisation aborts only in that build.
TEST(SettingsEndToEnd, TheLauncherUnderTestCarriesItsOwnCxxRuntime) {
  std::string dynamic = commandOutput("readelf -d '" + std::string(ZELK_LAUNCHER_PATH) + "'");
  ASSERT_THAT(dynamic, HasSubstr("(NEEDED)"));
  EXPECT_THAT(dynamic, Not(HasSubstr("libstdc++")));
  EXPECT_THAT(dynamic, Not(HasSubstr("libgcc_s")));
}

// The launcher defines the few maths functions it refers to
// (src/platform/LibmFree.cpp), so that no command pays for loading the maths
// library; a new reference to one that it lacks brings the library back.
TEST(SettingsEndToEnd, TheLauncherLoadsNoMathsLibrary) {
  std::string dynamic = commandOutput("readelf -d '" + std::string(ZELK_LAUNCHER_PATH) + "'");
  ASSERT_THAT(dynamic, HasSubstr("(NEEDED)"));
  EXPECT_THAT(dynamic, Not(HasSubstr("libm.so")));
}

// Building the standard streams of <iostream> costs every start a few
// percent of a warm command, so the launcher links none of them: its
// standard error is platform::standardError().
TEST(SettingsEndToEnd, TheLauncherBuildsNoStandardStreamsAtStart) {
  std::string symbols = commandOutput("readelf -sW '" + std::string(ZELK_LAUNCHER_PATH) + "'");
  ASSERT_THAT(symbols, HasSubstr("main"));
  EXPECT_THAT(symbols, Not(HasSubstr("_ZNSt8ios_base4InitC")));
}

TEST(SettingsEndToEnd, AWorkspaceRootAboveTheFileSystemRootEndsWithThePathError) {
  Workspace ws;
  std::string climb;
  for (int i = 0; i < 64; ++i) climb += "../";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--no-daemon", "print:never"}, {"--home", "x", "--no-daemon", "print:never"}, {"print:never"}}) {
    ZelkRun run = ws.run(args, {{"ZELK_WORKSPACE_ROOT", climb}});
    EXPECT_EQ(run.code, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_THAT(run.err, StartsWith("java.lang.IllegalArgumentException: Path climbs above the file-system root: " +
                                    ws.root().string() + "/" + climb))
        << args[0];
    EXPECT_THAT(run.err, HasSubstr("\nZelk launcher failed. See out/zelk-launcher/log for details.\n")) << args[0];
  }
}

// An empty ZELK_OUTPUT_DIR names the workspace folder itself.
TEST(SettingsEndToEnd, AnEmptyOutputDirectoryIsTheWorkspaceFolder) {
  Workspace ws;
  for (const auto& args : std::vector<std::vector<std::string>>{{"--no-daemon", "print:done"}, {"print:done"}}) {
    ZelkRun run = ws.run(args, {{"ZELK_OUTPUT_DIR", ""}});
    EXPECT_EQ(run.code, 0) << args[0] << run.err;
    EXPECT_EQ(run.out, "done\n") << args[0];
    EXPECT_EQ(run.err, "") << args[0];
  }
  EXPECT_TRUE(fs::exists(ws / "zelk-daemon/cache/zelk-daemon-classpath"));
  EXPECT_TRUE(fs::exists(ws / "zelk-launcher/log"));
  EXPECT_FALSE(fs::exists(ws / "out/zelk-daemon"));
  EXPECT_FALSE(fs::exists(ws / "out/zelk-launcher"));
}

// The engine comes from a loopback server, so that its files go through the
// resolver's cache: an empty COURSIER_CACHE is the current directory, an empty
// XDG_CACHE_HOME counts as unset.
TEST(SettingsEndToEnd, EmptyCacheVariablesNameTheirFolders) {
  test::TestHttpServer server;
  server.serveDirectory(ZELK_TEST_REPOSITORY, false);
  std::string version = constants::BuildInfo::zelkVersion().value_or("");
  std::string jar = "http/127.0.0.1%3A" + std::to_string(server.port()) + "/com/vundrel/zelk-runner-daemon_3/" +
                    version + "/zelk-runner-daemon_3-" + version + ".jar";
  Workspace first, second;
  struct Case {
    const Workspace& ws;
    std::map<std::string, std::string> env;
    fs::path cache;
  } cases[] = {
      {first, {{"COURSIER_CACHE", ""}}, first.root()},
      {second, {{"COURSIER_CACHE", kUnset}, {"XDG_CACHE_HOME", ""}}, second.home() / ".cache/coursier/v1"},
  };
  for (Case& c : cases) {
    c.env["COURSIER_REPOSITORIES"] = server.url();
    ZelkRun run = c.ws.run({"--no-daemon", "print:done"}, c.env);
    EXPECT_EQ(run.code, 0) << c.cache << run.err;
    EXPECT_EQ(run.out, "done\n") << c.cache;
    EXPECT_TRUE(fs::is_regular_file(c.cache / jar)) << c.cache / jar;
  }
}

TEST(SettingsEndToEnd, ACacheThatCannotBeAFolderIsReportedWithItsSetting) {
  Workspace ws;
  fs::path file = ws.file("not-a-folder", "x");
  ZelkRun run = ws.run({"--no-daemon", "print:never"}, {{"COURSIER_CACHE", (file / "cache").string()}});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, StartsWith("java.io.IOException: The resolver cache " + (file / "cache").string() +
                                  " (from COURSIER_CACHE) cannot be used: Not a directory\n"));
}

}  // namespace
}  // namespace zelk::launcher
