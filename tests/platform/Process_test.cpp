/*
 * Starts real programs through Process::start and checks what the child sees and what the launcher
 * gets back, from exit codes and output to environment, signals and descriptors. Many tests build
 * a ProcessSetup, often with sh(), and pass it to run(), which pipes the output, reads it to its
 * end and then waits; others hold the Process themselves to feed, signal or poll it. PATH, the
 * signal dispositions and the signal mask belong to the whole test process, so the tests that
 * change them put them back.
 */
#include "platform/Process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"

#include "base/lang/Throwable.hpp"
#include "platform/StartSignals.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace platform {
namespace {

// Returns at end of file, which a pipe reports only once every copy of its write end is closed; a
// copy left open in this process would block it for good.
std::string readAll(Descriptor& fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd.get(), buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

// Runs a shell snippet and gives its standard output and exit code.
struct Ran {
  std::string out;
  int code;
};
// Reads before it waits: a child that fills the pipe would otherwise block in its write and never
// exit. The setup is taken by value, so a caller can reuse its own with another output.
Ran run(ProcessSetup processSetup) {
  processSetup.output = Redirect::pipe();
  Process p = Process::start(processSetup);
  std::string out = readAll(p.outputPipe());
  return {out, p.waitFor()};
}
ProcessSetup sh(const std::string& script) {
  ProcessSetup processSetup;
  processSetup.command = {"/bin/sh", "-c", script};
  return processSetup;
}

TEST(Process, ExitCodesAreTheStatusOr128PlusTheSignal) {
  struct Case {
    std::string script;
    int code;
  };
  // SIGTERM is 15 and SIGKILL 9, hence 128 + 15 = 143 and 128 + 9 = 137.
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -TERM $$", 143}, Case{"kill -KILL $$", 137}}) {
    Process p = Process::start(sh(c.script));
    EXPECT_EQ(p.waitFor(), c.code) << c.script;
    EXPECT_FALSE(p.isAlive());
    EXPECT_EQ(p.exitCode(), c.code);
  }
}

TEST(Process, ArgumentsPassUnchangedWithoutAShell) {
  ProcessSetup processSetup;
  // printf repeats its format for each argument, so every one shows in its own brackets, the empty
  // last one as [].
  processSetup.command = {"printf", "[%s]", "a b", "$HOME", "'q'", ""};
  EXPECT_EQ(run(processSetup).out, "[a b][$HOME]['q'][]");
}

TEST(Process, EnvironmentIsExactOrTheLaunchersPlusEntries) {
  ::setenv("ZELK_PROCESS_TEST_INHERITED", "from-launcher", 1);
  ProcessSetup processSetup;
  processSetup.command = {"/usr/bin/env"};
  processSetup.environment = {{"ZELK_A", "1"}, {"ZELK_PROCESS_TEST_INHERITED", "replaced"}};
  std::string inherited = run(processSetup).out;
  EXPECT_NE(inherited.find("ZELK_A=1\n"), std::string::npos);
  EXPECT_NE(inherited.find("ZELK_PROCESS_TEST_INHERITED=replaced\n"), std::string::npos);
  EXPECT_NE(inherited.find("PATH="), std::string::npos);

  processSetup.inheritEnvironment = false;
  // The whole output is compared, so a single variable too many fails the test.
  EXPECT_EQ(run(processSetup).out, "ZELK_A=1\nZELK_PROCESS_TEST_INHERITED=replaced\n");
  processSetup.environment.clear();
  EXPECT_EQ(run(processSetup).out, "");
}

TEST(Process, RunsInTheGivenDirectory) {
  zelk::api::testing::TempFolder tmp;
  fs::path dir = tmp.mkdirs("cwd");
  ProcessSetup processSetup;
  processSetup.command = {"pwd", "-P"};
  processSetup.directory = dir;
  // pwd -P prints the path with links resolved, so the expected path is made canonical as well.
  EXPECT_EQ(run(processSetup).out, fs::canonical(dir).string() + "\n");
}

TEST(Process, StartFailuresThrowWithTheProgramAndTheReason) {
  ProcessSetup missing;
  missing.command = {"zelk-no-such-program-anywhere"};
  try {
    Process::start(missing);
    FAIL();
  } catch (const zelk::lang::IOException& e) {
    EXPECT_EQ(e.message(), "Cannot run program \"zelk-no-such-program-anywhere\": error=2, No such file or directory");
  }
  ProcessSetup noDir = sh("true");
  noDir.directory = "/nonexistent/zelk";
  EXPECT_THROW(Process::start(noDir), zelk::lang::IOException);
  EXPECT_THROW(Process::start(ProcessSetup{}), zelk::lang::IOException);
}

// The program is looked up on the launcher's PATH as a shell looks up a
// command: a directory that lacks it or holds it unrunnable passes the search on.
TEST(Process, ProgramsAreLookedUpOnThePathInOrder) {
  zelk::api::testing::TempFolder tmp;
  fs::path locked = tmp.mkdirs("locked"), runnable = tmp.mkdirs("runnable");
  // A file made by ofstream gets no execute bit. Only the second one is given it below, so trying
  // to run this one fails with error 13.
  std::ofstream(locked / "zelk-path-probe") << "#!/bin/sh\necho locked\n";
  std::ofstream(runnable / "zelk-path-probe") << "#!/bin/sh\necho runnable\n";
  fs::permissions(runnable / "zelk-path-probe", fs::perms::owner_all);
  std::string before = std::getenv("PATH");
  ProcessSetup processSetup;
  processSetup.command = {"zelk-path-probe"};
  ::setenv("PATH", ("/nonexistent/zelk:" + locked.string() + ":" + runnable.string()).c_str(), 1);
  EXPECT_EQ(run(processSetup).out, "runnable\n");
  ::setenv("PATH", ("/nonexistent/zelk:" + locked.string()).c_str(), 1);
  // The folder that does not exist gives error 2 and the locked one error 13; the refusal is
  // reported, since it tells that the program was found.
  try {
    Process::start(processSetup);
    ADD_FAILURE() << "started a program that cannot be run";
  } catch (const zelk::lang::IOException& e) {
    EXPECT_EQ(e.message(), "Cannot run program \"zelk-path-probe\": error=13, Permission denied");
  }
  ::setenv("PATH", before.c_str(), 1);
}

// The ignored and blocked sets of a child, as the system shows them.
struct SignalSets {
  unsigned long long ignored = 0, blocked = 0;
};
SignalSets signalSetsOfAChild() {
  ProcessSetup processSetup;
  processSetup.command = {"grep", "-E", "^Sig(Ign|Blk)", "/proc/self/status"};
  std::istringstream lines(run(processSetup).out);
  SignalSets sets;
  // The key picks the field, so the order in which the system prints the two lines does not
  // matter.
  for (std::string key, hex; lines >> key >> hex;)
    (key == "SigIgn:" ? sets.ignored : sets.blocked) = std::stoull(hex, nullptr, 16);
  return sets;
}

// Whatever this process ignores, catches or blocks by now, a child starts
// with the dispositions the process was started with and nothing blocked.
TEST(Process, ChildrenStartWithTheSignalDispositionsOfTheStart) {
  unsigned long long atStart = 0;
  // Bit n - 1 stands for signal n, as in the masks of /proc: SIGPIPE, 13, is 0x1000.
  for (int signal = 1; signal <= 64; ++signal)
    if (ignoredAtStart(signal)) atStart |= 1ULL << (signal - 1);
  struct sigaction ignore {
  }, handle{}, savedPipe{}, savedTerm{}, savedUsr1{};
  // An ignored signal stays ignored across exec, while a caught one falls back to its default.
  // SIGPIPE and SIGTERM therefore test that the start restores dispositions, unless they were
  // ignored from the outset.
  ignore.sa_handler = SIG_IGN;
  handle.sa_handler = [](int) {};
  ::sigaction(SIGPIPE, &ignore, &savedPipe);
  ::sigaction(SIGTERM, &ignore, &savedTerm);
  ::sigaction(SIGUSR1, &handle, &savedUsr1);
  sigset_t blocked, savedMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &savedMask);
  // Only the child's sets are taken here; they are compared after this process has its own signal
  // state back.
  SignalSets sets = signalSetsOfAChild();
  ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
  ::sigaction(SIGPIPE, &savedPipe, nullptr);
  ::sigaction(SIGTERM, &savedTerm, nullptr);
  ::sigaction(SIGUSR1, &savedUsr1, nullptr);
  EXPECT_EQ(sets.ignored, atStart);
  EXPECT_EQ(sets.blocked, 0u);
}

TEST(Process, OutputGoesToFilesTruncatedOrAppendedAndErrorMerges) {
  zelk::api::testing::TempFolder tmp;
  fs::path dir = tmp.mkdirs("files");
  fs::path out = dir / "stdout", err = dir / "stderr";
  std::ofstream(out) << "old\n";
  std::ofstream(err) << "old\n";
  ProcessSetup processSetup = sh("echo out; echo err >&2");
  processSetup.output = Redirect::writeTo(out);
  processSetup.error = Redirect::appendTo(err);
  EXPECT_EQ(Process::start(processSetup).waitFor(), 0);
  auto text = [](const fs::path& f) {
    std::ifstream in(f);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text(out), "out\n");
  EXPECT_EQ(text(err), "old\nerr\n");

  ProcessSetup merged = sh("echo out; echo err >&2");
  merged.mergeErrorIntoOutput = true;
  // Merging wins over a redirect of the error stream: with this one in effect, "err" would be
  // lost.
  merged.error = Redirect::null();
  EXPECT_EQ(run(merged).out, "out\nerr\n");
}

TEST(Process, InputFromAPipeAFileOrNull) {
  zelk::api::testing::TempFolder tmp;
  ProcessSetup processSetup;
  processSetup.command = {"cat"};
  processSetup.input = Redirect::pipe();
  processSetup.output = Redirect::pipe();
  Process p = Process::start(processSetup);
  ASSERT_EQ(::write(p.inputPipe().get(), "hello", 5), 5);
  // cat ends only when its input does, so without this close the read below would wait forever.
  p.inputPipe().reset();
  EXPECT_EQ(readAll(p.outputPipe()), "hello");
  EXPECT_EQ(p.waitFor(), 0);

  fs::path file = tmp.mkdirs("in") / "input";
  std::ofstream(file) << "from file";
  processSetup.input = Redirect::readFrom(file);
  EXPECT_EQ(run(processSetup).out, "from file");
  processSetup.input = Redirect::null();
  EXPECT_EQ(run(processSetup).out, "");
}

TEST(Process, NoOtherDescriptorOfTheLauncherLeaks) {
  int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaky, 3);
  ProcessSetup processSetup;
  processSetup.command = {"ls", "/proc/self/fd"};
  // If the descriptor leaked as 3, ls would open the folder as 4 and the listing would have a
  // fifth line.
  std::string fds = run(processSetup).out;
  ::close(leaky);
  // 0, 1, 2 and the descriptor ls opened for the listing itself.
  EXPECT_EQ(fds, "0\n1\n2\n3\n");
}

TEST(Process, HandsOverAGivenDescriptor) {
  Pipe p = Pipe::make();
  ProcessSetup processSetup = sh("echo handed");
  processSetup.output = Redirect::descriptor(p.write.get());
  Process child = Process::start(processSetup);
  // The launcher's copy of the write end has to go, or readAll would not see the end after the
  // child exits.
  p.write.reset();
  EXPECT_EQ(readAll(p.read), "handed\n");
  EXPECT_EQ(child.waitFor(), 0);
}

TEST(Process, DetachedChildHasItsOwnSession) {
  ProcessSetup processSetup = sh("ps -o sid= -p $$; echo $$");
  processSetup.detached = true;
  Ran r = run(processSetup);
  std::istringstream lines(r.out);
  // The two defaults differ, so output that cannot be parsed does not pass as a match. A session
  // leader's session id is its own pid, which the shell prints as $$.
  int sid = 0, pid = -1;
  lines >> sid >> pid;
  EXPECT_EQ(sid, pid);
}

TEST(Process, TimedWaitSignalsAndLiveness) {
  // With exec, sleep takes over the shell's pid, so the signal below reaches it directly.
  Process p = Process::start(sh("exec sleep 30"));
  EXPECT_TRUE(p.isAlive());
  EXPECT_TRUE(isProcessAlive(p.pid()));
  EXPECT_EQ(p.waitFor(0ms), std::nullopt);
  EXPECT_EQ(p.waitFor(20ms), std::nullopt);
  p.terminate();
  EXPECT_EQ(p.waitFor(std::chrono::milliseconds::max()), 143);  // beyond the clock's range: no limit
  EXPECT_FALSE(isProcessAlive(p.pid()));
  p.kill();  // already ended: nothing happens
}

TEST(Process, ZombieCountsAsDead) {
  Process p = Process::start(sh("exit 0"));
  // Polls for up to a second without waiting on the child, which thus stays a zombie: its pid
  // still exists, yet it must not count as alive. The later waitFor still gets its exit code.
  for (int i = 0; i < 500 && isProcessAlive(p.pid()); ++i) ::usleep(2000);
  EXPECT_FALSE(isProcessAlive(p.pid()));
  EXPECT_EQ(p.waitFor(), 0);
}

TEST(Process, ListsChildrenAndFactsOfProcesses) {
  // A shell's wait without operands returns 0 however its jobs ended, so killing both sleeps still
  // gives exit code 0.
  ProcessSetup processSetup = sh("sleep 30 & sleep 30 & wait");
  Process p = Process::start(processSetup);
  std::vector<int> children;
  // The shell needs a moment to fork both jobs, so the list is polled, for about a second at
  // least.
  for (int i = 0; i < 1000 && children.size() < 2; ++i, ::usleep(1000)) children = childProcesses(p.pid());
  EXPECT_EQ(children.size(), 2u);
  for (int c : children) sendSignal(c, Signal::Kill);
  EXPECT_EQ(p.waitFor(), 0);
  EXPECT_TRUE(childProcesses(p.pid()).empty());

  EXPECT_EQ(currentPid(), ::getpid());
  auto start = processStartMillis(currentPid());
  ASSERT_TRUE(start);
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count();
  EXPECT_LE(*start, now + 1000);
  EXPECT_GT(*start, now - 24LL * 3600 * 1000);
  EXPECT_FALSE(processStartMillis(-5));
  // To the system's kill, pid -1 means every process the caller may signal, so it must be refused
  // here.
  EXPECT_FALSE(sendSignal(-1, Signal::Terminate));
}

// The start time is the system's boot time ("btime" of /proc/stat) plus the
// start tick, to the millisecond, as every other reader of it computes it.
TEST(Process, StartTimesAreTheSystemsToTheMillisecond) {
  std::ifstream stat("/proc/stat");
  long long bootSeconds = -1;
  for (std::string key; stat >> key;)
    if (key == "btime") stat >> bootSeconds;
  std::ifstream self("/proc/self/stat");
  std::string line((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold spaces or a parenthesis, so the
  // split starts after the last one. Skipping ") " makes the state, field 3, the first word.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  // Leaves field 22, the start time in clock ticks since boot, in `field`.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  // Multiplying first keeps the part below a second: at 100 ticks a second, 12345 ticks are 123450
  // ms, not 123000.
  long long expected = bootSeconds * 1000 + std::stoll(field) * 1000 / ::sysconf(_SC_CLK_TCK);
  EXPECT_EQ(processStartMillis(currentPid()), expected);

  ProcessStatus status = processStatus(currentPid());
  EXPECT_TRUE(status.alive);
  EXPECT_EQ(status.startMillis, expected);
  EXPECT_FALSE(processStatus(-5).alive);
  EXPECT_FALSE(processStatus(-5).startMillis);
}

TEST(Process, StopOnExitStopsARegisteredChildWhenTheLauncherExits) {
  zelk::api::testing::TempFolder tmp;
  // A launcher stand-in: a forked copy of this test registers a long child and exits.
  fs::path pidFile = tmp.mkdirs("stop") / "pid";
  pid_t launcher = ::fork();
  if (launcher == 0) {
    Process child = Process::start(sh("exec sleep 30"));
    // The temporary stream is closed at the end of this statement, so the pid is in the file
    // before the launcher exits.
    std::ofstream(pidFile) << child.pid();
    StopOnExit guard(child.pid());
    // std::exit runs exit handlers but no destructors of local objects, so the child has to be
    // stopped without the guard's destructor. For the same reason the forked copy leaves the
    // temporary folder to the parent.
    std::exit(0);
  }
  int status = 0;
  ::waitpid(launcher, &status, 0);
  int pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  // The sleeper is no child of this process and cannot be waited for, so it is polled. The limit
  // of a few seconds stays well below its 30, so it cannot pass by ending on its own.
  for (int i = 0; i < 2000 && isProcessAlive(pid); ++i) ::usleep(1000);
  EXPECT_FALSE(isProcessAlive(pid));
}

}  // namespace
}  // namespace platform
