// End-to-end runs of the zelk executable where a step fails for a reason of
// the system: a full or read-only output folder, no `java` to start, a
// removed working directory, a run folder that cannot be removed. Each run
// must end at once, keep the system's reason and leave no staged file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/TmpfsMount.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::Workspace;
using testing::ZelkRun;
using zelk::testing::TmpfsMount;
namespace fs = std::filesystem;

#define SKIP_UNLESS_MOUNTED(mount) \
  if (!(mount).mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << (mount).refusal()

// Files below `dir` whose names match `pattern`.
std::vector<std::string> filesMatching(const fs::path& dir, const std::string& pattern) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (std::regex_match(it->path().filename().string(), std::regex(pattern))) found.push_back(it->path());
  return found;
}

size_t countLines(const std::string& text, const std::string& line) {
  std::vector<std::string> all = testing::lines(text);
  return static_cast<size_t>(
      std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.ends_with("Z " + line); }));
}

// The class-path cache file of a workspace, made by a run of its own.
std::string cachedClassPath(const Workspace& ws) {
  ZelkRun run = ws.run({"--no-daemon", "exit:0"});
  EXPECT_EQ(run.code, 0) << run.err;
  return testing::readText(ws / "out/zelk-daemon/cache/zelk-daemon-classpath");
}

// A full output folder: the class-path cache (no cache file yet), the PID
// lock of the launcher (the cache in place) or, with record locks, whose
// files stay empty, the daemon's fingerprint cannot be written. The log is
// there before the folder fills, so the failure's report can be written.
TEST(ZelkLauncherMainFailures, AFullOutputFolderLeavesNoStagedFileAndNamesTheReason) {
  struct Case {
    const char* what;
    bool withCache;
    std::vector<std::string> args;
    const char* staged;
  };
  const Case cases[] = {
      {"the class-path cache", false, {"--no-daemon", "print:never"}, "zelk-daemon-classpath\\.tmp-.*"},
      {"the PID lock", true, {"print:never"}, "launcherLock\\..*\\.tmp"},
      {"the fingerprint", true, {"--use-file-locks", "print:never"}, "daemonLaunchFingerprint\\.json"},
  };
  for (const Case& c : cases) {
    Workspace ws;
    std::string cache = c.withCache ? cachedClassPath(ws) : "";
    TmpfsMount out(ws / "out");
    SKIP_UNLESS_MOUNTED(out);
    ws.file("out/zelk-launcher/log", "\n");
    if (c.withCache) ws.file("out/zelk-daemon/cache/zelk-daemon-classpath", cache);
    out.fill();
    for (int run = 0; run < 2; ++run) {
      ZelkRun failed = ws.run(c.args);
      EXPECT_EQ(failed.code, 1) << c.what;
      EXPECT_THAT(failed.err, HasSubstr("(No space left on device)")) << c.what;
      EXPECT_THAT(failed.err, HasSubstr("Zelk launcher failed. See out/zelk-launcher/log")) << c.what;
      EXPECT_EQ(failed.out, "") << c.what;
    }
    EXPECT_THAT(filesMatching(ws / "out", c.staged), IsEmpty()) << c.what;
  }
}

// A log folder on a read-only file system: the daemon run's first record
// fails, and so does the report of that failure, which leaves unhandled.
TEST(ZelkLauncherMainFailures, ALogThatCannotBeOpenedNamesTheReason) {
  Workspace ws;
  TmpfsMount logFolder(ws / "out/zelk-launcher", true);
  SKIP_UNLESS_MOUNTED(logFolder);
  ZelkRun run = ws.run({"print:never"});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("/out/zelk-launcher/log (cannot open the launcher log)"));
  EXPECT_THAT(run.err, HasSubstr("Caused by: java.io.IOException: " + (ws / "out/zelk-launcher/log").string() +
                                 " (Read-only file system)"));
}

// A read-only folder for the class-path cache, or above it: the failure is
// the file system's own, naming the folder or the staged file.
TEST(ZelkLauncherMainFailures, AReadOnlyCacheFolderNamesWhatFailedAndTheReason) {
  for (const char* folder : {"out/zelk-daemon", "out/zelk-daemon/cache"}) {
    Workspace ws;
    TmpfsMount readOnly(ws / folder, true);
    SKIP_UNLESS_MOUNTED(readOnly);
    ZelkRun run = ws.run({"--no-daemon", "print:never"});
    EXPECT_EQ(run.code, 1) << folder;
    EXPECT_THAT(run.err, HasSubstr("java.nio.file.FileSystemException: " + (ws / folder).string())) << folder;
    EXPECT_THAT(run.err, HasSubstr(": Read-only file system\n")) << folder;
    EXPECT_THAT(run.err, HasSubstr("Zelk launcher failed. See out/zelk-launcher/log")) << folder;
  }
}

// Trying again cannot make `java` appear or the environment shorter: the
// daemon road names the failure at once, as the no-daemon road does.
TEST(ZelkLauncherMainFailures, ADaemonThatCannotBeStartedEndsTheRunAtOnceWithTheCause) {
  std::string half(100000, 'x');
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* cause;
  };
  const Case cases[] = {
      {"no java on PATH", {{"PATH", "/nonexistent"}}, "error=2, No such file or directory"},
      // Each variable fits, the JDK_JAVA_OPTIONS the launcher joins them into does not.
      {"an environment past the limit",
       {{"JAVA_OPTS", "-Da=" + half}, {"JDK_JAVA_OPTIONS", "-Db=" + half}},
       "error=7, Argument list too long"},
  };
  for (const Case& c : cases) {
    Workspace ws;
    for (bool daemon : {false, true}) {
      std::string road = daemon ? "daemon" : "no-daemon";
      ZelkRun run = ws.run(
          daemon ? std::vector<std::string>{"print:never"} : std::vector<std::string>{"--no-daemon", "print:never"},
          c.env);
      EXPECT_EQ(run.code, 1) << c.what << ", " << road;
      EXPECT_THAT(run.err, HasSubstr("java.io.IOException: Cannot run program \"java\"")) << c.what << ", " << road;
      EXPECT_THAT(run.err, HasSubstr(c.cause)) << c.what << ", " << road;
      EXPECT_THAT(run.err, HasSubstr("Zelk launcher failed. See out/zelk-launcher/log")) << c.what << ", " << road;
      EXPECT_THAT(run.err, Not(HasSubstr("server launch failed"))) << c.what << ", " << road;
    }
    std::string log = testing::readText(ws / "out/zelk-launcher/log");
    EXPECT_EQ(countLines(log, "The daemon lock is available, starting the server."), 1u) << c.what << "\n" << log;
    EXPECT_THAT(log, Not(HasSubstr(" repeated "))) << c.what;
  }
}

TEST(ZelkLauncherMainFailures, ARemovedCurrentDirectoryIsNamedOnBothRoads) {
  Workspace ws;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--no-daemon", "print:never"}, std::vector<std::string>{"print:never"}}) {
    fs::create_directories(ws / "gone");
    platform::ProcessSetup setup = ws.launcherSetup(args, {}, ws / "gone");
    setup.command.insert(setup.command.begin(), {"/bin/sh", "-c", "rmdir ../gone && exec \"$0\" \"$@\""});
    ZelkRun run = ws.runSetup(setup, "");
    EXPECT_EQ(run.code, 1) << args.size();
    EXPECT_THAT(run.err, HasSubstr("The current directory no longer exists")) << args.size();
    EXPECT_THAT(run.err, Not(HasSubstr("NoSuchFileException"))) << args.size();
  }
}

// The engine's working folder turns into a read-only file system that holds
// a file while the engine runs: the removal of the run folder fails there.
TEST(ZelkLauncherMainFailures, AFailedRemovalOfTheRunFolderNamesTheEntry) {
  Workspace ws;
  platform::ProcessSetup setup = ws.launcherSetup({"--no-daemon", "sleep:1500", "exit:3"});
  setup.input = platform::Redirect::null();
  setup.output = platform::Redirect::null();
  setup.error = platform::Redirect::writeTo(ws.root().parent_path() / "stderr");
  platform::Process launcher = platform::Process::start(setup);
  std::vector<std::string> sandboxes;
  for (int i = 0; i < 3000 && sandboxes.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sandboxes = filesMatching(ws / "out/zelk-no-daemon", "sandbox");
  }
  ASSERT_EQ(sandboxes.size(), 1u);
  TmpfsMount sandbox(sandboxes[0]);
  if (!sandbox.mounted()) launcher.waitFor();
  SKIP_UNLESS_MOUNTED(sandbox);
  std::ofstream(fs::path(sandboxes[0]) / "kept") << "kept";
  sandbox.remountReadOnly();
  EXPECT_EQ(launcher.waitFor(std::chrono::minutes(1)), 1);
  std::string err = testing::readText(ws.root().parent_path() / "stderr");
  EXPECT_THAT(err, HasSubstr("java.nio.file.FileSystemException: " + sandboxes[0] + "/kept: Read-only file system"));
}

TEST(ZelkLauncherMainFailures, AnOutputFolderThatIsTheWorkspaceIsRefusedNamingTheVariable) {
  Workspace ws;
  for (const std::string& value : {std::string("."), std::string("./"), ws.root().string()}) {
    ZelkRun run = ws.run({"--no-daemon", "print:never"}, {{"ZELK_OUTPUT_DIR", value}});
    EXPECT_EQ(run.code, 1) << value;
    EXPECT_THAT(run.err, HasSubstr("ZELK_OUTPUT_DIR=\"" + value + "\" names the workspace itself")) << value;
  }
  ZelkRun below = ws.run({"--no-daemon", "print:ran"}, {{"ZELK_OUTPUT_DIR", "./o2"}});
  EXPECT_EQ(below.code, 0) << below.err;
  EXPECT_EQ(below.out, "ran\n");
  EXPECT_TRUE(fs::is_directory(ws / "o2/zelk-no-daemon"));
}

}  // namespace
}  // namespace zelk::launcher
