// The engine's command line and its two kinds of child process, started for
// real on the test engine's jar.
#include "zelk/launcher/EngineCommandLine.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "base/lang/Throwable.hpp"
#include "platform/SystemProperties.hpp"
#include "zelk/api/internal/PathAliasing.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/launcher/LauncherRun.hpp"
#include "zelk/launcher/Redirected.hpp"
#include "zelk/launcher/TestRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Workspace;
namespace fs = std::filesystem;
using Env = ZelkProcessLauncher::Env;

// Sets (or, with none, unsets) a process variable for one test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Sets a launcher system property for one test.
class ScopedProperty {
 public:
  ScopedProperty(std::string name, const std::string& value) : name_(std::move(name)) {
    platform::SystemProperties::set(name_, value);
  }
  // Removes the property instead of restoring an earlier value, so it suits names that have none
  // before the test.
  ~ScopedProperty() { platform::SystemProperties::remove(name_); }

 private:
  std::string name_;
};

std::vector<std::string> classPath() {
  return {testing::engineJar(constants::BuildInfo::zelkVersion().value()).string()};
}

Env workspaceEnv(const Workspace& ws) { return api::internal::PathAliasing::workspaceEnvVars(ws.root()); }

TEST(ZelkLaunchJvmCommand, ListsTheFixedOptionsTheForwardedPropertiesAndTheClassPath) {
  Workspace ws;
  ws.file(".zelk-jvm-opts", "-Xss4m\n-Dengine.mode=test\n");
  ScopedProperty forwarded("ZELK_TEST_FORWARDED", "yes");
  ScopedProperty notForwarded("zelk_test_lower", "no");
  std::vector<std::string> twoEntries{"/a/one.jar", "/b/two.jar"};
  RunContext run = testing::testRunWith(ws.root(), {{"ZELK_SERVER_TIMEOUT_MILLIS", ""}});
  EXPECT_THAT(zelkLaunchJvmCommand(twoEntries, workspaceEnv(ws), run, {}),
              ElementsAre("java", "-DZELK_TEST_FORWARDED=yes", "-Dzelk.server_timeout=", "-Dfile.encoding=UTF-8",
                          "-Dsun.stdout.encoding=UTF-8", "-Dsun.stderr.encoding=UTF-8",
                          "-Dsbt.io.implicit.relative.glob.conversion=allow", "-Xss4m", "-Dengine.mode=test", "-cp",
                          "/a/one.jar:/b/two.jar"));
}

TEST(ZelkLaunchJvmCommand, LeavesOutTheTimeoutAndTheGlobOptionWithoutTheirVariables) {
  Workspace ws;
  EXPECT_THAT(
      zelkLaunchJvmCommand({"/a.jar"}, {{"PATHKIT_PATH_RELATIVIZER_BASE", ""}}, testing::testRun(ws.root(), {}), {}),
      ElementsAre("java", "-Dfile.encoding=UTF-8", "-Dsun.stdout.encoding=UTF-8", "-Dsun.stderr.encoding=UTF-8", "-cp",
                  "/a.jar"));
}

// Runs the engine once with `steps`; its output lines go to a file, since the
// child shares this test's own streams.
struct NoDaemonRun {
  int code;
  std::string out;
};

NoDaemonRun runNoDaemon(const Workspace& ws, std::vector<std::string> steps, Env env = {}) {
  fs::path outFile = ws.home() / ("engine-out-" + std::to_string(std::rand()));
  steps.insert(steps.begin(), "outfile:" + outFile.string());
  Env childEnv = workspaceEnv(ws);
  for (auto& [k, v] : env) childEnv[k] = v;
  int code = ZelkProcessLauncher::launchZelkNoDaemon(steps, constants::OutFolderMode::REGULAR, classPath(),
                                                     "zelk.daemon.ZelkNoDaemonMain", false,
                                                     testing::testRunWith(ws.root()), childEnv, {});
  return {code, testing::readText(outFile)};
}

TEST(LaunchZelkNoDaemon, ReturnsTheExitCodeAfterTheRunFolderIsGone) {
  Workspace ws;
  NoDaemonRun run = runNoDaemon(ws, {"runargs", "exit:3"});
  EXPECT_EQ(run.code, 3);
  // The helper returns the matching lines without their prefix. If there is none, at(0) throws and
  // fails the test instead of reading past the end.
  std::string runFolder = testing::linesStartingWith(run.out, "runargs: ").at(0);
  // The run folder is the first of the printed arguments, so cutting at the first blank isolates
  // it. This relies on a workspace path without blanks.
  runFolder = runFolder.substr(0, runFolder.find(' '));
  EXPECT_TRUE(std::regex_match(runFolder, std::regex(".*/out/zelk-no-daemon/[0-9a-f]{8}"))) << runFolder;
  // symlink_status doesn't follow links, so even a dangling link left at this path would be
  // noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(runFolder)));
}

TEST(LaunchZelkNoDaemon, PutsUserSetPropertiesOnTheCommandLineBeforeTheMainClassAndZelkOptsAfterTheRunArguments) {
  Workspace ws;
  ws.file(".zelk-opts", "--opt\n");
  ScopedProperty plain("engine.colour", "blue");
  ScopedProperty forwarded("ZELK_TEST_TWICE", "1");
  NoDaemonRun run = runNoDaemon(ws, {"cmdline"});
  ASSERT_EQ(run.code, 0);
  std::vector<std::string> cmdline = testing::linesStartingWith(run.out, "cmdline: ");
  // Gives the position of an element, or the size of the list if it is missing.
  auto at = [&](const std::string& element) {
    return std::find(cmdline.begin(), cmdline.end(), element) - cmdline.begin();
  };
  // The property reaches the command line twice, once among the forwarded ZELK_ properties and
  // once among those the user set.
  EXPECT_EQ(std::count(cmdline.begin(), cmdline.end(), "-DZELK_TEST_TWICE=1"), 2) << run.out;
  long main = at("zelk.daemon.ZelkNoDaemonMain");
  EXPECT_LT(at("-cp") + 1, at("-Dengine.colour=blue"));
  // Anything after the main class is an argument of the program and no longer an option of the
  // JVM, so the property must come earlier. A missing property would have the list's size as its
  // position and fail here.
  EXPECT_LT(at("-Dengine.colour=blue"), main);
  // Must stop the test when it fails, since the lines below index up to main + 5.
  ASSERT_LT(main + 5, static_cast<long>(cmdline.size()));
  // The run folder is at main + 1. Then follow the mode, the flag, the value from `.zelk-opts` and
  // the first step given by the caller.
  EXPECT_EQ(cmdline[main + 2], "regular");
  EXPECT_EQ(cmdline[main + 3], "false");
  EXPECT_EQ(cmdline[main + 4], "--opt");
  EXPECT_THAT(cmdline[main + 5], ::testing::StartsWith("outfile:"));
}

TEST(LaunchZelkNoDaemon, PassesSecretPropertiesThroughAPrivateArgumentFileInsteadOfTheCommandLine) {
  Workspace ws;
  // Holds a quote, a blank, a backslash and a #, which have special meanings in a java argument
  // file, so the value survives only if it is quoted correctly.
  std::string secret = "p\"a ss\\w#rd";
  ScopedProperty password("http.proxyPassword", secret);
  ScopedProperty token("engine.secretToken", "t0ken");
  // The child works in the run folder's sandbox, so the argument file is one level above it.
  NoDaemonRun run = runNoDaemon(ws, {"cmdline", "prop:http.proxyPassword", "prop:engine.secretToken", "runargs",
                                     "perms:../user-properties.args"});
  ASSERT_EQ(run.code, 0) << run.out;
  std::vector<std::string> cmdline = testing::linesStartingWith(run.out, "cmdline: ");
  for (const std::string& element : cmdline) {
    // Looks for a piece without special characters, which would show up even if the rest of the
    // secret had been escaped.
    EXPECT_THAT(element, Not(HasSubstr("a ss")));
    EXPECT_THAT(element, Not(HasSubstr("t0ken")));
  }
  std::string runFolder = testing::linesStartingWith(run.out, "runargs: ").at(0);
  runFolder = runFolder.substr(0, runFolder.find(' '));
  // The java launcher replaces an argument starting with @ by the contents of that file, so the
  // command line shows just its path.
  EXPECT_THAT(cmdline, Contains("@" + runFolder + "/user-properties.args"));
  EXPECT_THAT(testing::linesStartingWith(run.out, "prop: "),
              ElementsAre("http.proxyPassword=" + secret, "engine.secretToken=t0ken"));
  // Readable and writable by the owner, with no access for group or others.
  EXPECT_EQ(testing::linesStartingWith(run.out, "perms: ").at(0), "../user-properties.args rw-------");
  EXPECT_FALSE(fs::exists(runFolder));
}

TEST(LaunchZelkNoDaemon, AChildThatCannotStartLeavesItsRunFolderButNotTheSecrets) {
  Workspace ws;
  ScopedProperty password("https.proxyPassword", "hidden");
  {
    ScopedVariable noPath("PATH", ws.home().string());  // no java to be found
    EXPECT_THROW(ZelkProcessLauncher::launchZelkNoDaemon({}, constants::OutFolderMode::REGULAR, classPath(),
                                                         "zelk.daemon.ZelkNoDaemonMain", false,
                                                         testing::testRunWith(ws.root()), workspaceEnv(ws), {}),
                 lang::IOException);
  }
  std::vector<fs::path> runFolders;
  for (const auto& entry : fs::directory_iterator(ws / "out/zelk-no-daemon")) runFolders.push_back(entry.path());
  ASSERT_EQ(runFolders.size(), 1u);
  EXPECT_TRUE(fs::is_directory(runFolders[0] / "sandbox"));
  EXPECT_FALSE(fs::exists(runFolders[0] / "user-properties.args"));
}

TEST(LaunchZelkNoDaemon, KeepsAGivenExecutablePathAndSetsNoJavaOptionsWhenBothAreBlank) {
  Workspace ws;
  NoDaemonRun run = runNoDaemon(ws, {"env:ZELK_EXECUTABLE_PATH", "env:JDK_JAVA_OPTIONS"},
                                {{"ZELK_EXECUTABLE_PATH", ""}, {"JAVA_OPTS", "  "}, {"JDK_JAVA_OPTIONS", " "}});
  ASSERT_EQ(run.code, 0);
  EXPECT_THAT(testing::linesStartingWith(run.out, "env: "), ElementsAre("ZELK_EXECUTABLE_PATH=", "JDK_JAVA_OPTIONS= "));
}

TEST(LaunchZelkNoDaemon, JoinsBothJavaOptionVariablesIntoTheChildsJdkJavaOptions) {
  Workspace ws;
  NoDaemonRun run = runNoDaemon(ws, {"env:JDK_JAVA_OPTIONS", "prop:from.jdk", "prop:from.opts"},
                                {{"JAVA_OPTS", "-Dfrom.opts=2 "}, {"JDK_JAVA_OPTIONS", " -Dfrom.jdk=1"}});
  ASSERT_EQ(run.code, 0);
  // Each text is trimmed and the two are joined with one blank, JDK_JAVA_OPTIONS first. That is
  // the reverse of the order computeJvmOpts uses.
  EXPECT_THAT(testing::linesStartingWith(run.out, "env: "), ElementsAre("JDK_JAVA_OPTIONS=-Dfrom.jdk=1 -Dfrom.opts=2"));
  // The java launcher reads JDK_JAVA_OPTIONS by itself, so both properties being set shows that
  // the joined text took effect.
  EXPECT_THAT(testing::linesStartingWith(run.out, "prop: "), ElementsAre("from.jdk=1", "from.opts=2"));
}

TEST(ConfigureRunZelkProcess, AnnouncesAGivenJvmHomeAsJavaHome) {
  Workspace ws;
  fs::path outFile = ws.home() / "out.txt";
  std::vector<std::string> command =
      zelkLaunchJvmCommand(classPath(), workspaceEnv(ws), testing::testRunWith(ws.root()), {});
  command.insert(command.end(), {"zelk.daemon.ZelkNoDaemonMain", "/run", "regular", "false",
                                 "outfile:" + outFile.string(), "env:JAVA_HOME", "cwd"});
  fs::path runFolder = ws / "out/zelk-no-daemon/0000abcd";
  platform::Process child = configureRunZelkProcess(command, runFolder, platform::Redirect::inherit(),
                                                    platform::Redirect::inherit(), platform::Redirect::inherit(),
                                                    ws.root(), workspaceEnv(ws), fs::path("/opt/jvm/../jvm/17"));
  EXPECT_EQ(child.waitFor(), 0);
  EXPECT_EQ(testing::readText(outFile), "env: JAVA_HOME=/opt/jvm/17\ncwd: " + (runFolder / "sandbox").string() + "\n");
  EXPECT_EQ(fs::read_symlink(runFolder / "zelk-workspace"), ws.root());
}

// The session id (field 6 of /proc/<pid>/stat).
long sessionOf(int pid) {
  std::string stat = testing::readText("/proc/" + std::to_string(pid) + "/stat");
  // The second field is the program's name in parentheses and may itself contain blanks or
  // parentheses. Reading from two characters after the last `)` lands on the third field, the
  // state.
  std::stringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string state;
  long ppid, pgrp, session;
  rest >> state >> ppid >> pgrp >> session;
  return session;
}

// Polls up to 3000 times with pauses of 10 ms, about 30 seconds in all, and returns false if the
// condition still doesn't hold.
bool waitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(LaunchZelkDaemon, StartsTheDaemonDetachedWithItsOutputInItsFilesAndNoDescriptorOfTheLauncher) {
  Workspace ws;
  fs::path daemonDir = ws / "out/zelk-daemon";
  ZelkProcessLauncher::prepareZelkRunFolder(daemonDir);
  std::ofstream heldOpen(ws.home() / "held-by-the-launcher");
  // The launcher's standard input is a pipe here, as when a script feeds it.
  platform::Pipe input = platform::Pipe::make();
  std::optional<platform::Process> started;
  {
    testing::StdinFrom fed(input.read.get());
    started.emplace(ZelkProcessLauncher::launchZelkDaemon(daemonDir, constants::OutFolderMode::BSP, classPath(), true,
                                                          testing::testRunWith(ws.root()), workspaceEnv(ws), {}));
  }
  platform::Process& daemon = *started;
  ASSERT_TRUE(waitUntil([&] { return fs::exists(daemonDir / "socketPort"); }))
      << testing::readText(daemonDir / "stderr");
  EXPECT_EQ(testing::readText(daemonDir / "processId"), std::to_string(daemon.pid()));
  EXPECT_NE(sessionOf(daemon.pid()), sessionOf(platform::currentPid()));
  EXPECT_EQ(sessionOf(daemon.pid()), daemon.pid());
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(daemon.pid()) + "/fd")) {
    std::error_code ec;
    EXPECT_NE(fs::read_symlink(fd.path(), ec), ws.home() / "held-by-the-launcher");
  }
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(daemon.pid()) + "/fd/0"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(daemonDir / "zelk-workspace"), ws.root());
  std::string cmdline = testing::readText("/proc/" + std::to_string(daemon.pid()) + "/cmdline");
  std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
  EXPECT_THAT(cmdline, ::testing::EndsWith(" zelk.daemon.ZelkDaemonMain " + daemonDir.string() + " bsp true "));

  fs::remove(daemonDir / "processId");
  EXPECT_EQ(daemon.waitFor(), 0);
  EXPECT_THAT(testing::readText(daemonDir / "stdout"), HasSubstr("daemon started on port"));
}

}  // namespace
}  // namespace zelk::launcher
