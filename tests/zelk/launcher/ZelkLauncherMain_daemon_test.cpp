// End-to-end runs of the zelk executable through the test engine's daemon:
// the main flow's choice of the daemon, its reruns and its failure reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::Workspace;
using testing::ZelkRun;
namespace fs = std::filesystem;

TEST(ZelkLauncherMainDaemon, WithoutANoDaemonFlagTheCommandRunsInTheDaemonWithZelkOptsOnce) {
  Workspace ws;
  // The option from the file must reach the engine exactly once and ahead of the command line.
  // ElementsAre below would fail on a second "-k" or on another order.
  ws.file(".zelk-opts", "-k\n");
  ZelkRun run = ws.run({"main", "runargs", "args", "exit:3"});
  EXPECT_EQ(run.code, 3) << run.err;
  EXPECT_EQ(run.first("main"), "ZelkDaemonMain");
  // The step prints the daemon directory, the mode and a flag. The flag is false here and true in
  // the next test, which passes --use-file-locks.
  EXPECT_EQ(run.first("runargs"), (ws / "out/zelk-daemon").string() + " regular false");
  EXPECT_THAT(run.printed("arg"), ElementsAre("-k", "main", "runargs", "args", "exit:3"));
  EXPECT_TRUE(fs::is_directory(ws / "out/zelk-daemon/sandbox"));
  EXPECT_THAT(testing::readText(ws / "out/zelk-launcher/log"), HasSubstr("runWithConnection exit code: 3"));
}

TEST(ZelkLauncherMainDaemon, BspWithoutASeparateDirectoryUsesTheDaemonOfTheRegularOutputDirectory) {
  Workspace ws;
  ZelkRun run = ws.run({"--bsp", "--use-file-locks", "main", "runargs"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.first("main"), "ZelkDaemonMain");
  EXPECT_EQ(run.first("runargs"), (ws / "out/zelk-daemon").string() + " bsp true");
  EXPECT_THAT(run.err, StartsWith("Zelk is running in BSP mode, sharing the regular 'out' output directory"));
}

TEST(ZelkLauncherMainDaemon, ACommandLineTheParserRejectsRunsThroughTheDaemonInRegularMode) {
  Workspace ws;
  ZelkRun run = ws.run({"--no-daemon", "--bsp", "--notify-watch", "maybe", "main", "runargs", "args"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.first("main"), "ZelkDaemonMain");
  EXPECT_THAT(run.first("runargs"), EndsWith(" regular false"));
  EXPECT_THAT(run.printed("arg"),
              ElementsAre("--no-daemon", "--bsp", "--notify-watch", "maybe", "main", "runargs", "args"));
  EXPECT_EQ(run.err, "");
}

TEST(ZelkLauncherMainDaemon, RerunsOnExitCode101AtMostTenTimes) {
  Workspace ws;
  // Ten reruns follow the first run, so "run" is printed 1 + 10 = 11 times, and "done" comes only
  // from the last run.
  ZelkRun tenThenZero = ws.run({"print:run", "rerun:10", "print:done"});
  EXPECT_EQ(tenThenZero.code, 0) << tenThenZero.err;
  std::string elevenRuns;
  for (int i = 0; i < 11; ++i) elevenRuns += "run\n";
  EXPECT_EQ(tenThenZero.out, elevenRuns + "done\n");
  EXPECT_EQ(tenThenZero.err, "");

  // This command asks for a rerun each time. The launcher stops after the same eleven runs,
  // reports the limit and passes 101 on as its own exit code.
  ZelkRun always = ws.run({"print:run", "exit:101"});
  EXPECT_EQ(always.code, 101);
  EXPECT_EQ(always.out, elevenRuns);
  EXPECT_EQ(always.err, "Max launcher retries exceeded (10), exiting\n");
}

TEST(ZelkLauncherMainDaemon, ADaemonThatDiesAtStartEndsWithTheUserErrorAlone) {
  Workspace ws;
  ws.setRunLimit(std::chrono::seconds(20));  // the daemon's end must be noticed, not waited out
  ZelkRun run = ws.run({"print:never"}, {{"ZELK_TEST_DAEMON_START", "die:3"}});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, StartsWith("Server died during startup: "));
  EXPECT_THAT(run.err, HasSubstr("daemon failed to start (stderr)"));
  // A daemon that dies at startup counts as a user error: its message stands without the "launcher
  // failed" trailer, and the log does not repeat it. The daemon's own stderr is still shown, since
  // it holds the cause.
  EXPECT_THAT(run.err, Not(HasSubstr("Zelk launcher failed")));
  EXPECT_THAT(testing::readText(ws / "out/zelk-launcher/log"), Not(HasSubstr("Server died during startup")));
}

TEST(ZelkLauncherMainDaemon, AnOutputReaderThatHasGoneLeavesTheCommandItsExitCode) {
  Workspace ws;
  platform::ProcessSetup processSetup = ws.launcherSetup({"print:dropped", "exit:3"});
  platform::Pipe output = platform::Pipe::make();
  // The read end is closed before the launcher starts, so its very first write to standard output
  // already meets a broken pipe. Closing it later would leave a moment in which the write could
  // succeed.
  output.read.reset();
  processSetup.input = platform::Redirect::null();
  processSetup.output = platform::Redirect::descriptor(output.write.get());
  processSetup.error = platform::Redirect::null();
  platform::Process launcher = platform::Process::start(processSetup);
  output.write.reset();
  std::optional<int> code = launcher.waitFor(std::chrono::minutes(2));
  // An empty code means that the wait timed out. The launcher is then killed and waited for, so no
  // process outlives the test, and the code stays empty so that the check below fails.
  if (!code) {
    launcher.kill();
    launcher.waitFor();
  }
  EXPECT_EQ(code, 3);
}

TEST(ZelkLauncherMainDaemon, ADaemonFailureIsReportedWithItsChainAndLogged) {
  Workspace ws;
  ZelkRun run = ws.run({"fail:broken engine"});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("broken engine"));
  EXPECT_THAT(run.err, HasSubstr("root cause"));
  // Unlike the startup death above, this failure ends with a pointer to the log, and the log must
  // then hold the message too.
  EXPECT_THAT(run.err, EndsWith("\n\nZelk launcher failed. See out/zelk-launcher/log for details.\n"));
  EXPECT_THAT(testing::readText(ws / "out/zelk-launcher/log"), HasSubstr("broken engine"));
}

TEST(ZelkLauncherMainDaemon, AFailureChainOfAnyLengthIsReportedWhole) {
  Workspace ws;
  // The links are numbered 0 to 199999, and the first and last are both checked, so a report cut
  // at either end fails. Handling that recurses once per link could exhaust the stack at this
  // depth.
  ZelkRun run = ws.run({"failchain:200000"});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, StartsWith("zelk.api.daemon.Result$SerializedException: link 0\n"));
  EXPECT_THAT(run.err, HasSubstr("Caused by: zelk.api.daemon.Result$SerializedException: link 199999\n"));
  EXPECT_THAT(run.err, EndsWith("\n\nZelk launcher failed. See out/zelk-launcher/log for details.\n"));
}

// An exit code beyond 32 bits is a malformed answer, never a wrapped-round 0.
TEST(ZelkLauncherMainDaemon, AnExitCodeOutsideTheIntegerRangeFailsTheRun) {
  Workspace ws;
  // 4294967296 is 2^32 and would wrap to 0, a false success, and 4294967297 would wrap to 1. The
  // other two lie one step outside the 32-bit signed range at either end.
  for (const char* code : {"4294967296", "4294967297", "2147483648", "-2147483649"}) {
    ZelkRun run = ws.run({std::string("answer:") + code});
    EXPECT_EQ(run.code, 1) << code;
    // The exit code alone would not tell a wrapped 4294967297 from a real failure, as both give 1.
    // The message settles it.
    EXPECT_THAT(run.err, HasSubstr(std::string("number ") + code + " out of range")) << code;
  }
  // The largest valid value is accepted, but a process's exit status keeps only the low 8 bits, so
  // the caller sees 255.
  EXPECT_EQ(ws.run({"answer:2147483647"}).code, 2147483647 & 0xff);
}

}  // namespace
}  // namespace zelk::launcher
