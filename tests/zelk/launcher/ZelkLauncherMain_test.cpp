// End-to-end runs of the zelk executable without a daemon, against the test
// engine, with real child processes and a real JVM.
#include "zelk/launcher/ZelkLauncherMain.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "zelk/api/internal/PathAliasing.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testing::Workspace;
using testing::ZelkRun;
namespace fs = std::filesystem;

// Used with regex_match, which must cover the whole text, so anything after the eight hexadecimal
// digits makes it fail.
const std::regex kRunFolder(".*/out/zelk-no-daemon/[0-9a-f]{8}");

TEST(ZelkLauncherMainEndToEnd, PassesTheEnginesExitCodeThroughWithoutRerunning) {
  Workspace ws;
  // Zero, a small code and a larger one: all have to come back unchanged. A single "ran" line in
  // the output shows that no code led to a second start.
  for (int code : {0, 3, 101}) {
    ZelkRun run = ws.run({"--no-daemon", "print:ran", "exit:" + std::to_string(code)});
    EXPECT_EQ(run.code, code) << run.err;
    EXPECT_EQ(run.out, "ran\n") << "exit " << code;
    EXPECT_EQ(run.err, "") << "exit " << code;
  }
}

TEST(ZelkLauncherMainEndToEnd, EveryNoDaemonFlagRunsTheEngineOnceInRegularMode) {
  Workspace ws;
  for (const char* flag : {"--no-daemon", "-i", "--interactive", "--no-server", "--noDaemon"}) {
    ZelkRun run = ws.run({flag, "main", "runargs"});
    EXPECT_EQ(run.code, 0) << flag << ": " << run.err;
    EXPECT_EQ(run.first("main"), "ZelkNoDaemonMain") << flag;
    std::string runArgs = run.first("runargs");
    // runargs prints the run folder, the mode and a last word, which is false here and true in the
    // BSP test that passes --use-file-locks.
    EXPECT_TRUE(std::regex_match(runArgs, std::regex(".*/out/zelk-no-daemon/[0-9a-f]{8} regular false"))) << runArgs;
  }
}

TEST(ZelkLauncherMainEndToEnd, TheEngineGetsZelkOptsTwiceThenTheRemoteCacheOptionsThenTheArguments) {
  // The list in the header becomes one --remote-cache-filter option per element, a and then b.
  Workspace ws("zelk-jvm-version: system\nzelk-remote-cache-filter: [a, b]\n");
  // The comment and the blank line give no arguments, so -k is the only option in the file.
  ws.file(".config/zelk-opts", "# the engine's options\n-k\n\n");
  ws.file(".zelk-remote-cache-location", "https://cache.example/$USER_TAG\n");
  // An empty salt file adds no option, which is why none appears in the expected list.
  ws.file(".zelk-remote-cache-salt", "");
  ZelkRun run = ws.run({"--no-daemon", "args", "compile"}, {{"USER_TAG", "t1"}});
  ASSERT_EQ(run.code, 0) << run.err;
  // ElementsAre checks the order as well as the contents: the options from the file twice, then
  // those of the remote cache, then the command line as typed, including --no-daemon.
  EXPECT_THAT(run.printed("arg"),
              ElementsAre("-k", "-k", "--remote-cache-location", "https://cache.example/t1", "--remote-cache-filter",
                          "a", "--remote-cache-filter", "b", "--no-daemon", "args", "compile"));
}

TEST(ZelkLauncherMainEndToEnd, ArgumentsAfterTheFirstTaskReachTheEngineButNotTheLauncher) {
  Workspace ws;
  // --bsp and --use-file-locks come after the first task, main. Had the launcher acted on them,
  // runargs would end in "bsp true" and a BSP note would be on standard error.
  ZelkRun run = ws.run({"--no-daemon", "main", "runargs", "args", "--bsp", "--use-file-locks"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.first("main"), "ZelkNoDaemonMain");
  EXPECT_THAT(run.first("runargs"), ::testing::EndsWith(" regular false"));
  EXPECT_THAT(run.printed("arg"), ElementsAre("--no-daemon", "main", "runargs", "args", "--bsp", "--use-file-locks"));
  EXPECT_EQ(run.err, "");
}

TEST(ZelkLauncherMainEndToEnd, TheChildRunsInItsSandboxWithAliasLinksAndTheWorkspaceVariables) {
  Workspace ws;
  ZelkRun run =
      ws.run({"--no-daemon", "runargs", "cwd", "readlink:../zelk-workspace", "readlink:../zelk-home",
              "env:ZELK_WORKSPACE_ROOT", "env:PATHKIT_PATH_RELATIVIZER_BASE", "env:ZELK_ENABLE_STATIC_CHECKS",
              "env:ZELK_EXECUTABLE_PATH", "env:JDK_JAVA_OPTIONS", "env:JAVA_HOME", "env:INHERITED"},
             {{"JAVA_OPTS", "  -Dengine.flag=1  "}, {"INHERITED", "kept"}, {"ZELK_WORKSPACE_ROOT", "/somewhere/else"}});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string runFolder = run.first("runargs").substr(0, run.first("runargs").find(' '));
  ASSERT_TRUE(std::regex_match(runFolder, kRunFolder)) << runFolder;
  EXPECT_EQ(runFolder.substr(0, ws.root().string().size()), ws.root().string());
  fs::path sandbox = fs::path(runFolder) / "sandbox";
  EXPECT_EQ(run.first("cwd"), sandbox.string());
  EXPECT_EQ(run.first("link"), "../zelk-workspace -> " + ws.root().string());
  EXPECT_EQ(run.printed("link").at(1), "../zelk-home -> " + ws.home().string());
  std::vector<std::string> env = run.printed("env");
  ASSERT_EQ(env.size(), 7u) << run.out;
  EXPECT_EQ(env[0], "ZELK_WORKSPACE_ROOT=" + ws.root().string());
  std::string base = api::internal::PathAliasing::homeFolder0().withValue(ws.home(), [&] {
    return api::internal::PathAliasing::workspaceEnvVarsForCwd(sandbox, ws.root()).at("PATHKIT_PATH_RELATIVIZER_BASE");
  });
  EXPECT_EQ(env[1], "PATHKIT_PATH_RELATIVIZER_BASE=" + base);
  EXPECT_EQ(env[2], "ZELK_ENABLE_STATIC_CHECKS=true");
  EXPECT_EQ(env[3], "ZELK_EXECUTABLE_PATH=" + fs::canonical(ZELK_LAUNCHER_PATH).string());
  EXPECT_EQ(env[4], "JDK_JAVA_OPTIONS=-Dengine.flag=1");
  EXPECT_EQ(env[5], "JAVA_HOME unset");
  EXPECT_EQ(env[6], "INHERITED=kept");
}

TEST(ZelkLauncherMainEndToEnd, AProxyPasswordFromTheMavenSettingsNeverAppearsOnTheChildsCommandLine) {
  Workspace ws;
  fs::create_directories(ws.home() / ".m2");
  // The proxy is read from the Maven settings in the test's own home. The host name does not
  // exist, so a request sent through it would fail.
  std::ofstream(ws.home() / ".m2/settings.xml")
      << "<settings><proxies><proxy><protocol>http</protocol><host>proxy.invalid</host><port>3128</port>"
         "<username>me</username><password>hunter2</password></proxy></proxies></settings>";
  ZelkRun run = ws.run({"--no-daemon", "cmdline", "prop:http.proxyHost", "prop:http.proxyPassword"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> cmdline = run.printed("cmdline");
  // The host may be on the command line; finding it there shows that the settings were read and
  // that the check for the password is not passed by an empty list.
  EXPECT_THAT(cmdline, ::testing::Contains("-Dhttp.proxyHost=proxy.invalid"));
  for (const std::string& element : cmdline) EXPECT_THAT(element, Not(HasSubstr("hunter2")));
  // The engine still sees the password as a system property, so it was handed over by another way
  // and not simply dropped.
  EXPECT_THAT(run.printed("prop"), ElementsAre("http.proxyHost=proxy.invalid", "http.proxyPassword=hunter2"));
}

TEST(ZelkLauncherMainEndToEnd, TheWorkspaceGetsItsAliasLinksInTheRegularOutputDirectory) {
  Workspace ws;
  ZelkRun run = ws.run({"--no-daemon"});
  ASSERT_EQ(run.code, 0) << run.err;
  // read_symlink gives the target as stored in the link, so this compares the link itself and not
  // what it leads to.
  EXPECT_EQ(fs::read_symlink(ws / "out/zelk-workspace"), ws.root());
  EXPECT_EQ(fs::read_symlink(ws / "out/zelk-home"), ws.home());
}

TEST(ZelkLauncherMainEndToEnd, TheRunFolderIsGoneAfterTheRunWhateverTheExitCode) {
  Workspace ws;
  for (const char* exit : {"exit:0", "exit:7"}) {
    // From the sandbox, ".." is the run folder: the engine reports that it exists during the run,
    // so its absence afterwards means that it was removed.
    ZelkRun run = ws.run({"--no-daemon", "runargs", "exists:..", exit});
    std::string runFolder = run.first("runargs").substr(0, run.first("runargs").find(' '));
    EXPECT_EQ(run.first("exists"), ".. true");
    // symlink_status does not follow links, so a dangling link left under this name would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(runFolder))) << runFolder;
  }
  // The parent folder stays, but nothing may be left in it from either run.
  EXPECT_TRUE(fs::is_empty(ws / "out/zelk-no-daemon"));
}

TEST(ZelkLauncherMainEndToEnd, StandardInputReachesTheChild) {
  Workspace ws;
  ZelkRun run = ws.run({"--no-daemon", "stdin"}, {}, "typed by the user");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.first("stdin"), "typed by the user");
}

TEST(ZelkLauncherMainEndToEnd, BspWithASeparateOutputDirectoryRunsTheBspMainThere) {
  Workspace ws("zelk-jvm-version: system\nzelk-separate-bsp-output-dir: true\n");
  ZelkRun run = ws.run({"--bsp", "--use-file-locks", "main", "runargs", "env:ZELK_BSP_OUTPUT_DIR"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.first("main"), "ZelkBspMain");
  EXPECT_TRUE(std::regex_match(run.first("runargs"), std::regex(".*/\\.bsp/out/zelk-no-daemon/[0-9a-f]{8} bsp true")))
      << run.first("runargs");
  EXPECT_EQ(run.err,
            "Zelk is running in BSP mode, using the dedicated output directory '.bsp/out'. Remove "
            "`zelk-separate-bsp-output-dir: true` from the root build header or unset 'ZELK_BSP_OUTPUT_DIR' to share "
            "the regular 'out' output directory and daemon/task caches with CLI builds.\n");
  EXPECT_TRUE(fs::is_directory(ws / ".bsp/out/zelk-no-daemon"));
  EXPECT_FALSE(fs::exists(ws / "out/zelk-no-daemon"));
}

TEST(ZelkLauncherMainEndToEnd, BspModesChooseTheMainClassTheOutputDirectoryAndTheNote) {
  struct Case {
    std::vector<std::string> flags;
    std::map<std::string, std::string> env;
    const char* mainClass;
    const char* activeOut;                                    // where the run folder lies
    std::optional<std::pair<const char*, const char*>> note;  // the two directory texts of the note
  } cases[] = {
      {{"--bsp"}, {{"ZELK_BSP_OUTPUT_DIR", "out"}}, "ZelkBspMain", "out", std::pair{"out", "out"}},
      {{"--bsp"}, {{"ZELK_BSP_OUTPUT_DIR", "./out"}}, "ZelkBspMain", "out", std::pair{"./out", "out"}},
      {{"--bsp"},
       {{"ZELK_BSP_OUTPUT_DIR", "ide"}, {"ZELK_OUTPUT_DIR", "build-out"}},
       "ZelkBspMain",
       "ide",
       std::pair{"ide", "build-out"}},
      {{"--bsp", "--no-daemon"}, {}, "ZelkNoDaemonMain", "out", std::pair{"out", "out"}},
      {{"--bsp-install"}, {{"ZELK_BSP_OUTPUT_DIR", ".bsp/out"}}, "ZelkBspMain", ".bsp/out", std::nullopt},
  };
  for (const Case& c : cases) {
    Workspace ws;
    std::vector<std::string> args = c.flags;
    args.insert(args.end(), {"main", "runargs"});
    ZelkRun run = ws.run(args, c.env);
    std::string label = ::testing::PrintToString(c.flags) + " " + ::testing::PrintToString(c.env);
    ASSERT_EQ(run.code, 0) << label << ": " << run.err;
    EXPECT_EQ(run.first("main"), c.mainClass) << label;
    EXPECT_TRUE(std::regex_match(run.first("runargs"), std::regex(ws.root().string() + "/" + c.activeOut +
                                                                  "/zelk-no-daemon/[0-9a-f]{8} bsp false")))
        << label << ": " << run.first("runargs");
    EXPECT_EQ(run.err, c.note ? ZelkLauncherMain::bspInfoMessage(c.note->first, c.note->second) + "\n" : "") << label;
  }
}

TEST(ZelkLauncherMainEndToEnd, TheTestExitVariableEndsTheRunAtOnce) {
  Workspace ws;
  // The variable is set to an empty text: its presence counts, not its value. The run ends before
  // the engine starts and before an output directory is made, and --bsp prints no note.
  ZelkRun run = ws.run({"--bsp", "main"}, {{"ZELK_TEST_EXIT_AFTER_BSP_CHECK", ""}});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(ws / "out"));
}

TEST(ZelkLauncherMainEndToEnd, AMalformedHeaderEndsWithItsErrorBlockAloneAndLogsNothing) {
  Workspace ws;
  // Both lines lack the space after the bar. The valid line in front of them moves the error to
  // the second line, hence 2:1 in the message.
  for (const std::string line : {"//|zelk-opts: [x]", "//|x"}) {
    ws.file("build.zelk", "//| zelk-jvm-version: system\n" + line + "\n");
    ZelkRun run = ws.run({"--no-daemon", "print:never"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    // The block ends with a line break of its own, then the one the launcher adds.
    EXPECT_EQ(run.err, "[error] build.zelk:2:1\n" + line +
                           "\n^\nYAML header comments must start with `//| ` with a newline separating the `|` and "
                           "the data on the right\n\n");
    EXPECT_THAT(run.err, Not(HasSubstr("Zelk launcher failed")));
  }
  // This failure is the user's to correct in the header, and the message says it all, so no log is
  // written.
  EXPECT_FALSE(fs::exists(ws / "out/zelk-launcher/log"));
}

TEST(ZelkLauncherMainEndToEnd, AMalformedHeaderInBspModeLeavesAsAnUnhandledFailure) {
  Workspace ws;
  // The faulty line is the very one that would choose the BSP directory, so the header fails while
  // the output directory is still being decided.
  ws.file("build.zelk", "//| zelk-jvm-version: system\n//|zelk-separate-bsp-output-dir: true\n");
  ZelkRun run = ws.run({"--bsp", "main"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, StartsWith("Exception in thread \"main\" zelk.api.daemon.ZelkException: [error] build.zelk:2:"));
  EXPECT_THAT(run.err, Not(HasSubstr("Zelk launcher failed")));
  // Neither of the two possible output directories may hold a log.
  EXPECT_FALSE(fs::exists(ws / ".bsp/out/zelk-launcher/log"));
  EXPECT_FALSE(fs::exists(ws / "out/zelk-launcher/log"));
}

TEST(ZelkLauncherMainEndToEnd, AnyOtherFailureIsLoggedWithItsReportAndNamesTheLog) {
  Workspace ws;
  ws.file(".zelk-opts", "$ZELK_TEST_NO_SUCH_VARIABLE\n");
  ZelkRun run = ws.run({"--no-daemon", "print:never"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  std::string report =
      "java.lang.IllegalArgumentException: Cannot interpolate missing env var 'ZELK_TEST_NO_SUCH_VARIABLE'\n";
  EXPECT_THAT(run.err, StartsWith(report));
  EXPECT_THAT(run.err, ::testing::EndsWith("\n\nZelk launcher failed. See out/zelk-launcher/log for details.\n"));
  std::string log = testing::readText(ws / "out/zelk-launcher/log");
  EXPECT_TRUE(std::regex_match(log.substr(0, 21), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ "))) << log;
  EXPECT_EQ(log.substr(21), report + "\n");
}

TEST(ZelkLauncherMainEndToEnd, TheFailureReportNamesALogOutsideTheWorkspaceWithLeadingParentSegments) {
  Workspace ws;
  ws.file(".zelk-opts", "$ZELK_TEST_NO_SUCH_VARIABLE\n");
  // A sibling of the workspace: seen from the root, the way to it goes up one folder and down
  // again, so the message says ../elsewhere/out.
  fs::path outside = ws.root().parent_path() / "elsewhere" / "out";
  ZelkRun run = ws.run({"--no-daemon"}, {{"ZELK_OUTPUT_DIR", outside.string()}});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("Zelk launcher failed. See ../elsewhere/out/zelk-launcher/log for details.\n"));
  EXPECT_TRUE(fs::exists(outside / "zelk-launcher/log"));
}

TEST(ZelkLauncherMainEndToEnd, ALogThatCannotBeWrittenTurnsTheFailureIntoAnUnhandledOne) {
  Workspace ws;
  ws.file(".zelk-opts", "$ZELK_TEST_NO_SUCH_VARIABLE\n");
  // A regular file takes the place of the folder, so the log cannot be created. The error from
  // writing the log then replaces the first one, whose text no longer appears.
  ws.file("out/zelk-launcher", "a file where the log's folder belongs");
  ZelkRun run = ws.run({"--no-daemon"});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, StartsWith("Exception in thread \"main\" "));
  EXPECT_THAT(run.err, Not(HasSubstr("Cannot interpolate")));
  EXPECT_THAT(run.err, Not(HasSubstr("Zelk launcher failed")));
}

TEST(ZelkLauncherMainEndToEnd, TheReadmeExampleRunsTheHelloTask) {
  platform::ProcessSetup processSetup;
  processSetup.command = {std::string(ZELK_TEST_SOURCE_DIR) + "/scripts/run-example"};
  processSetup.environment = {{"ZELK_BUILD_DIR", ZELK_TEST_BINARY_DIR}};
  testing::Workspace scratch;
  processSetup.output = platform::Redirect::writeTo(scratch.home() / "stdout");
  processSetup.error = platform::Redirect::writeTo(scratch.home() / "stderr");
  platform::Process child = platform::Process::start(processSetup);
  std::optional<int> code = child.waitFor(std::chrono::minutes(2));
  ASSERT_TRUE(code) << "run-example did not end";
  EXPECT_EQ(*code, 0) << testing::readText(scratch.home() / "stderr");
  EXPECT_EQ(testing::readText(scratch.home() / "stdout"),
            "Hello from the zelk engine (ZelkNoDaemonMain, regular mode)\n");
}

}  // namespace
}  // namespace zelk::launcher

namespace zelk::launcher {
namespace {

TEST(ZelkLauncherMainBspNote, ComparesTheTwoTextsExactly) {
  // Equal texts give the note about sharing. "./out" against "out" gives the other one, although
  // both name the same folder, since the texts are not normalised first.
  EXPECT_EQ(ZelkLauncherMain::bspInfoMessage("out", "out"),
            "Zelk is running in BSP mode, sharing the regular 'out' output directory and daemon/task caches with CLI "
            "builds. Set `zelk-separate-bsp-output-dir: true` in the root build header or 'ZELK_BSP_OUTPUT_DIR' to "
            "use a dedicated BSP output directory instead.");
  EXPECT_THAT(ZelkLauncherMain::bspInfoMessage("./out", "out"),
              ::testing::StartsWith("Zelk is running in BSP mode, using the dedicated output directory './out'."));
}

}  // namespace
}  // namespace zelk::launcher
