// End-to-end runs of the zelk executable that find, start, share and retire
// the daemon of an output directory, with both lock kinds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "zelk/client/EngineDaemon.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using testing::Workspace;
using testing::ZelkRun;
namespace fs = std::filesystem;

// The search resumes one character after each hit, so overlapping matches would count too. An
// empty part matches at every position.
int count(const std::string& text, const std::string& part) {
  int found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Runs each TEST_P once per lock kind: a parameter of true puts --use-file-locks in front of the
// arguments, false leaves the default locks. Commands must go through withLocks, or both variants
// would test the same thing. The files are read anew on each call, so log() and daemonPid() show
// the state after the latest run.
class DaemonDiscovery : public ::testing::TestWithParam<bool> {
 protected:
  std::vector<std::string> withLocks(std::vector<std::string> args) const {
    if (GetParam()) args.insert(args.begin(), "--use-file-locks");
    return args;
  }
  std::string log() const { return testing::readText(ws / "out/zelk-launcher/log"); }
  std::string daemonPid() const { return testing::readText(ws / "out/zelk-daemon/processId"); }
  Workspace ws;
};

TEST_P(DaemonDiscovery, TheFirstRunStartsADaemonAndTheSecondReusesIt) {
  ZelkRun first = ws.run(withLocks({"pid"}));
  ASSERT_EQ(first.code, 0) << first.err;
  // The pid printed by the command must equal the one in the processId file, which proves that the
  // command ran inside the daemon.
  EXPECT_EQ(first.first("pid"), daemonPid());
  // Only the owner may enter the daemon directory: the permission bits must be exactly 0700.
  EXPECT_EQ(fs::status(ws / "out/zelk-daemon").permissions() & fs::perms::all, fs::perms::owner_all);
  // The log grows across runs, so its size is kept here and cut off below. Without that, the first
  // run's "starting the server" line would be counted against the second run.
  size_t firstLog = log().size();
  ZelkRun second = ws.run(withLocks({"pid"}));
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.first("pid"), first.first("pid"));
  std::string secondLog = log().substr(firstLog);
  EXPECT_EQ(count(secondLog, "The daemon lock is available, starting the server."), 0);
  EXPECT_EQ(count(secondLog, "The daemon lock is not available, there is already a server running."), 1);
  EXPECT_EQ(count(secondLog, "Read PID: " + daemonPid() + "\n"), 1);
}

// All sixteen processes are started before the first wait, so that they compete for an output
// directory with no daemon in it. Each has its own output and error file, which keeps their texts
// from mixing.
TEST_P(DaemonDiscovery, SixteenLaunchersAtOnceOnAColdOutputDirectoryShareOneDaemon) {
  std::vector<platform::Process> launchers;
  for (int i = 0; i < 16; ++i) {
    platform::ProcessSetup processSetup;
    processSetup.command = {ZELK_LAUNCHER_PATH};
    for (const std::string& arg : withLocks({"pid"})) processSetup.command.push_back(arg);
    processSetup.directory = ws.root();
    processSetup.environment = ws.environment({});
    processSetup.input = platform::Redirect::null();
    processSetup.output = platform::Redirect::writeTo(ws.root() / ("launcher-" + std::to_string(i) + ".out"));
    processSetup.error = platform::Redirect::writeTo(ws.root() / ("launcher-" + std::to_string(i) + ".err"));
    launchers.push_back(platform::Process::start(processSetup));
  }
  // Each output file should hold the single line "pid: N", so sixteen equal texts collapse into
  // one entry. A second daemon would add a second entry.
  std::set<std::string> pids;
  for (int i = 0; i < 16; ++i) {
    std::optional<int> code = launchers[i].waitFor(std::chrono::minutes(2));
    EXPECT_EQ(code, 0) << testing::readText(ws.root() / ("launcher-" + std::to_string(i) + ".err"));
    pids.insert(testing::readText(ws.root() / ("launcher-" + std::to_string(i) + ".out")));
  }
  EXPECT_EQ(pids.size(), 1u) << "every command ran in one daemon";
  EXPECT_EQ(*pids.begin(), "pid: " + daemonPid() + "\n");
  // The launchers share one log, and just one of them may have found the daemon lock free.
  EXPECT_EQ(count(log(), "The daemon lock is available, starting the server."), 1);
}

TEST_P(DaemonDiscovery, ChangedJvmOptionsRetireTheOldDaemon) {
  ZelkRun first = ws.run(withLocks({"pid"}));
  ASSERT_EQ(first.code, 0) << first.err;
  // The options file changes between two otherwise equal runs, so it alone must cause the new
  // daemon.
  ws.file(".zelk-jvm-opts", "-Xss4m\n");
  ZelkRun second = ws.run(withLocks({"pid"}));
  ASSERT_EQ(second.code, 0) << second.err << second.out;
  EXPECT_NE(second.first("pid"), first.first("pid"));
  int oldPid = std::stoi(first.first("pid"));
  // The old daemon may still be ending when the second run returns, so its exit is polled for
  // instead of being checked once.
  EXPECT_TRUE(client::testing::eventually([&] { return !platform::isProcessAlive(oldPid); })) << "the old daemon exits";
  EXPECT_THAT(log(), HasSubstr(" JVM options changed (List("));
  EXPECT_THAT(log(), HasSubstr("-Xss4m)"));
  EXPECT_THAT(log(), HasSubstr(" Terminating old daemon due to config mismatch: DaemonConfig("));
  EXPECT_THAT(log(), HasSubstr(" Old daemon terminated\n"));
}

TEST_P(DaemonDiscovery, ADaemonKilledInTheMiddleOfACommandEndsTheRunWithOneAndIsReplaced) {
  // "pid" comes before "die:9", so the daemon's pid is already printed when it dies and can be
  // compared with that of its replacement.
  ZelkRun killed = ws.run(withLocks({"pid", "die:9"}));
  EXPECT_EQ(killed.code, 1);
  EXPECT_THAT(killed.err, HasSubstr("Zelk daemon terminated unexpectedly. Connection DaemonRpcClient"));
  EXPECT_THAT(log(), HasSubstr("runWithConnection exit code: 1\n"));
  ZelkRun next = ws.run(withLocks({"pid"}));
  ASSERT_EQ(next.code, 0) << next.err;
  EXPECT_NE(next.first("pid"), killed.first("pid"));
}

// The fingerprint file holds U+FFFD for a byte that is not UTF-8; the
// current settings, compared as the file would hold them, still match it.
// (The output directory stays on a plain path: the test engine's JVM, in the
// C locale, cannot open a path with such a byte.)
TEST(DaemonDiscoveryFingerprint, ABytePastUtf8InASettingKeepsTheDaemon) {
  const std::string bad = "\xff\xc3(";
  struct Case {
    std::string name;
    std::string workspace;  // a folder of the workspace's own to run in, or ""
    std::string javaOpts;
    std::string home;  // a folder beside the workspace, or ""
  };
  const Case cases[] = {
      {"the workspace path", "work" + bad, "", ""},
      {"JAVA_OPTS", "", "-Dzelk.test.bytes=" + bad, ""},
      {"HOME", "", "", "home" + bad},
  };
  for (const Case& c : cases) {
    Workspace ws;
    fs::path cwd = ws.root();
    if (!c.workspace.empty())
      cwd = ws.file(c.workspace + "/build.zelk", "//| zelk-jvm-version: system\n").parent_path();
    std::map<std::string, std::string> env = {{"ZELK_OUTPUT_DIR", (ws / "out").string()}};
    if (!c.javaOpts.empty()) env["JAVA_OPTS"] = c.javaOpts;
    if (!c.home.empty()) {
      env["HOME"] = (ws.home().parent_path() / c.home).string();
      fs::create_directories(env["HOME"]);
    }
    ZelkRun first = ws.run({"pid"}, env, "", cwd);
    ASSERT_EQ(first.code, 0) << c.name << ": " << first.err;
    ZelkRun second = ws.run({"pid"}, env, "", cwd);
    ASSERT_EQ(second.code, 0) << c.name << ": " << second.err;
    EXPECT_EQ(second.first("pid"), first.first("pid")) << c.name;
    std::string log = testing::readText(ws / "out/zelk-launcher/log");
    EXPECT_EQ(count(log, "The daemon lock is available, starting the server."), 1) << c.name;
    EXPECT_EQ(count(log, "Terminating old daemon"), 0) << c.name;
  }
}

TEST(DaemonDiscoveryPidLocks, StaleLockFilesAreTakenOver) {
  Workspace ws;
  // The launcher lock of a process that has ended, the daemon lock of a live
  // process (this one) with another start time: a reused process id.
  ws.file("out/zelk-daemon/launcherLock", "999999999:1");
  // The pid is alive, so a check for a living process would not be enough to call this lock stale.
  // The start time after the colon, 1, has to be compared as well.
  ws.file("out/zelk-daemon/daemonLock", std::to_string(platform::currentPid()) + ":1");
  ZelkRun run = ws.run({"pid"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string daemonLock = testing::readText(ws / "out/zelk-daemon/daemonLock");
  // The lock's text is the pid, a colon and more, so the part before the colon must name the
  // daemon that now holds it.
  EXPECT_EQ(daemonLock.substr(0, daemonLock.find(':')), run.first("pid"));
  EXPECT_FALSE(fs::exists(ws / "out/zelk-daemon/launcherLock")) << "released after the launch";
}

// The generator turns the parameter into a readable suffix, so that a failing test names its lock
// kind.
INSTANTIATE_TEST_SUITE_P(BothLockKinds, DaemonDiscovery, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FileLocks" : "PidLocks"; });

}  // namespace
}  // namespace zelk::launcher
