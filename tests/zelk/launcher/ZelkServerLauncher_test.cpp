#include "zelk/launcher/ZelkServerLauncher.hpp"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"
#include "zelk/api/daemon/Result.hpp"
#include "zelk/api/daemon/ZelkException.hpp"
#include "zelk/client/EngineDaemon.hpp"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace zelk::launcher {
namespace {

using client::testing::EngineDaemons;
using client::testing::eventually;
using zelk::api::testing::TempFolder;

// The parameter chooses file locks (true) or pid locks (false). The launcher, the daemon it starts
// and the probe in launcherLockFree() must all get the same value, or they would not be looking at
// the same lock. The folder is declared before the daemons, so it is destroyed after them.
class DaemonRun : public ::testing::TestWithParam<bool> {
 protected:
  ZelkServerLauncher launcher(std::vector<std::string> args, std::map<std::string, std::string> daemonEnv = {}) {
    return ZelkServerLauncher{
        .env = {{"ZELK_WORKSPACE_ROOT", tmp.root().string()}},
        .args = std::move(args),
        .launchCallback = [this, daemonEnv](const fs::path& dir, const client::lock::Locks&) -> client::LaunchedServer {
          // Called later, from inside launcher.run(), so daemonEnv is captured by value; `this` is
          // captured too, and the launcher must not outlive the fixture.
          return client::OsProcess(daemons.start(dir, GetParam(), daemonEnv));
        },
        .zelkVersion = "0.1.0",
        .jvmOpts = {"-Xss10m"},
        .zelkRepositories = {},
        .serverInitWaitMillis = 10000,
        .useFileLocks = GetParam(),
    };
  }
  // One run, its standard output and error captured.
  struct Ran {
    std::int32_t code;
    std::string out, err;
  };
  // Returns only if the launcher does. When launcher.run() throws, both captures are still open,
  // and the catching test has to end them itself, since GoogleTest allows one capture of a stream
  // at a time.
  Ran run(const ZelkServerLauncher& launcher) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::int32_t code = launcher.run(dir(), std::nullopt, logTo());
    std::string out = ::testing::internal::GetCapturedStdout();
    return {code, out, ::testing::internal::GetCapturedStderr()};
  }
  ZelkServerLauncher::Log logTo() {
    return [this](const std::string& line) { log.push_back(line); };
  }
  fs::path dir() const { return tmp / "out" / "zelk-daemon"; }
  std::string daemonPid() const { return client::testing::readFile(dir() / "processId"); }
  bool launcherLockFree() {
    return client::lock::Locks::forDirectory(dir().string(), GetParam()).launcherLock->probe();
  }

  TempFolder tmp;
  EngineDaemons daemons;
  std::vector<std::string> log;
};

TEST_P(DaemonRun, RunsACommandAndTheNextRunReusesTheDaemon) {
  Ran first = run(launcher({"print:hello from the daemon", "eprint:on error", "init", "exit:3"}));
  EXPECT_EQ(first.code, 3);
  EXPECT_THAT(first.out, StartsWith("hello from the daemon\ninit: {"));
  EXPECT_THAT(first.out, HasSubstr("\"clientJavaVersion\":\"\""));
  EXPECT_THAT(first.out, HasSubstr("\"clientJvmOpts\":[\"-Xss10m\"]"));
  EXPECT_EQ(first.err, "on error\n");
  ASSERT_GE(log.size(), 3u);
  EXPECT_THAT(log.front(), ::testing::MatchesRegex("launchOrConnectToServer: zelk\\.client\\.lock\\.Locks@[0-9a-f]+"));
  EXPECT_THAT(log[log.size() - 2],
              StartsWith("runWithConnection (RPC): Launched(Some(Socket[addr=localhost/127.0.0.1,"));
  EXPECT_EQ(log.back(), "runWithConnection exit code: 3");
  EXPECT_EQ(fs::status(dir()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(launcherLockFree());
  std::string pid = daemonPid();

  Ran second = run(launcher({"print:again"}));
  EXPECT_EQ(second.code, 0);
  EXPECT_EQ(second.out, "again\n");
  EXPECT_EQ(daemonPid(), pid);
}

TEST_P(DaemonRun, ExitCode101IsReturnedLikeAnyOther) {
  // With "rerun:2" the first two runs end in 101 and the third goes on to print. One run() call
  // gives one result: the launcher hands 101 back and leaves running again to the caller.
  ZelkServerLauncher rerunning = launcher({"rerun:2", "print:done"});
  EXPECT_EQ(run(rerunning).code, 101);
  EXPECT_EQ(log.back(), "runWithConnection exit code: 101");
  EXPECT_EQ(run(rerunning).code, 101);
  Ran last = run(rerunning);
  EXPECT_EQ(last.code, 0);
  EXPECT_EQ(last.out, "done\n");
}

TEST_P(DaemonRun, ADaemonKilledInTheMiddleOfACommandGivesTheReportAndOne) {
  std::thread killer([this] {
    auto portWritten = [&] {
      return fs::exists(dir() / "stdout") &&
             client::testing::readFile(dir() / "stdout").find("port") != std::string::npos;
    };
    if (eventually(portWritten)) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto pid = daemonPid();
    if (!pid.empty()) platform::sendSignal(std::stoi(pid), platform::Signal::Kill);
  });
  Ran killed = run(launcher({"print:started", "sleep:30000"}));
  killer.join();
  EXPECT_EQ(killed.code, 1);
  EXPECT_THAT(killed.err, HasSubstr("Zelk daemon terminated unexpectedly. Connection DaemonRpcClient"));
  EXPECT_EQ(log.back(), "runWithConnection exit code: 1");
  EXPECT_TRUE(launcherLockFree());
  std::string oldPid = daemonPid();

  Ran next = run(launcher({"print:fresh"}));
  EXPECT_EQ(next.code, 0);
  EXPECT_EQ(next.out, "fresh\n");
  EXPECT_NE(daemonPid(), oldPid);
}

TEST_P(DaemonRun, TheDaemonsFailureLeavesAsItsRebuiltChain) {
  try {
    run(launcher({"fail:boom"}));
    FAIL() << "returned";
  } catch (const api::daemon::Result::SerializedException& e) {
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(*e.message(), "boom");
    ASSERT_TRUE(e.cause());
    EXPECT_EQ(*e.cause()->message(), "root cause");
  }
  // The exception leaves before an exit code is logged, yet the launcher lock must be free on this
  // path as well.
  EXPECT_THAT(log, ::testing::Not(::testing::Contains(StartsWith("runWithConnection exit code"))));
  EXPECT_TRUE(launcherLockFree());
}

TEST_P(DaemonRun, ADaemonThatDiesAtStartIsAUserError) {
  try {
    client::testing::DaemonEndNoticed noticed(daemons);
    run(launcher({"print:never"}, {{"ZELK_TEST_DAEMON_START", "die"}}));
    FAIL() << "returned";
  } catch (const api::daemon::ZelkException& e) {
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(*e.message(), StartsWith("Server died during startup: ServerDied(OsProcess("));
    EXPECT_THAT(*e.message(), HasSubstr("Daemon stderr:\n\ndaemon failed to start (stderr)\n"));
  }
  // A wider prefix than in the test above: a daemon that died at start must not even get as far as
  // the "runWithConnection (RPC)" line.
  EXPECT_THAT(log, ::testing::Not(::testing::Contains(StartsWith("runWithConnection"))));
  EXPECT_TRUE(launcherLockFree());
}

// A daemon that drops a connection in the middle of a command but lives on,
// still listening: its end is not near, so the run ends at once. (A daemon
// killed in the middle of a command is waited for: its process is seen
// ending while it closes its connections one by one, and the next command
// must not reach it then; DaemonRun.ADaemonKilledInTheMiddleOfACommand...
// holds that, under load.)
TEST(DaemonRunEnd, ADaemonThatDropsOneConnectionAndLivesOnIsNotWaitedFor) {
  TempFolder tmp;
  fs::path dir = tmp / "out" / "zelk-daemon";
  fs::create_directories(dir);
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  pid_t pid = ::fork();
  if (pid == 0) {
    int connection = ::accept(listener, nullptr, nullptr);
    char c;
    for (int lines = 0; lines < 2 && ::read(connection, &c, 1) == 1;) lines += c == '\n';
    ::close(connection);
    ::sleep(60);  // ended by the test
    ::_exit(0);
  }
  ::close(listener);
  tmp.file("out/zelk-daemon/daemonLock",
           std::to_string(pid) + ":" + std::to_string(platform::processStartMillis(pid).value_or(0)));
  tmp.file("out/zelk-daemon/processId", std::to_string(pid));
  tmp.file("out/zelk-daemon/socketPort", std::to_string(ntohs(address.sin_port)));
  ZelkServerLauncher launcher{
      .env = {{"ZELK_WORKSPACE_ROOT", tmp.root().string()}},
      .args = {"print:never"},
      .launchCallback = [](const fs::path&, const client::lock::Locks&) -> client::LaunchedServer {
        throw lang::IOException("no start expected");
      },
      .zelkVersion = "0.1.0",
  };
  std::vector<std::string> log;
  ::testing::internal::CaptureStderr();
  std::int32_t code = launcher.run(dir, std::nullopt, [&](const std::string& line) { log.push_back(line); });
  std::string err = ::testing::internal::GetCapturedStderr();
  bool aliveAfterTheRun = platform::isProcessAlive(pid);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(code, 1);
  EXPECT_THAT(err, HasSubstr("Zelk daemon terminated unexpectedly."));
  EXPECT_TRUE(aliveAfterTheRun);
  EXPECT_THAT(log, ::testing::Not(::testing::Contains(StartsWith("Waiting for the daemon"))));
  EXPECT_EQ(log.back(), "runWithConnection exit code: 1");
}

INSTANTIATE_TEST_SUITE_P(BothLockKinds, DaemonRun, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FileLocks" : "PidLocks"; });

}  // namespace
}  // namespace zelk::launcher
