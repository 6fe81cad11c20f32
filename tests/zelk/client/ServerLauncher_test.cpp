#include "zelk/client/ServerLauncher.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ForkedChild.hpp"
#include "zelk/api/TempFolder.hpp"
#include "zelk/client/EngineDaemon.hpp"
#include "zelk/client/lock/PidLock.hpp"

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace zelk::client {
namespace {

using platform::testing::ForkedChild;
using testing::EngineDaemons;
using testing::eventually;
using testing::readFile;
using zelk::api::testing::TempFolder;

const DaemonConfig kFingerprint{"0.1.0", "", {"-Xss10m"}, {}, ""};

// One launch-or-connect of a directory, with its log.
struct Connect {
  fs::path dir;
  bool useFileLocks;
  EngineDaemons& daemons;
  std::map<std::string, std::string> daemonEnv{};
  DaemonConfig fingerprint = kFingerprint;
  std::int32_t timeoutMillis = 10000;
  std::vector<std::string> log{};
  int starts = 0;

  ServerLauncher::Launched operator()() {
    lock::Locks locks = lock::Locks::forDirectory(dir.string(), useFileLocks);
    launcherLock = locks.launcherLock->toString();
    daemonLock = locks.daemonLock->toString();
    auto launched = ServerLauncher::launchOrConnectToServer(
        locks, dir, timeoutMillis,
        [&] {
          ++starts;
          return LaunchedServer(OsProcess(daemons.start(dir, useFileLocks, daemonEnv)));
        },
        [](const ServerLaunchResult::ServerDied& died) {
          throw api::daemon::ZelkException("Server died during startup: " + died.toString());
        },
        [&](const std::string& line) { log.push_back(line); }, fingerprint);
    locks.close();
    return launched;
  }
  std::string launcherLock, daemonLock;
};

std::int64_t pidOf(const LaunchedServer& server) { return std::get<OsProcess>(server).pid(); }

class LaunchOrConnect : public ::testing::TestWithParam<bool> {
 protected:
  bool fileLocks() const { return GetParam(); }
  TempFolder tmp;
  EngineDaemons daemons;
};

TEST_P(LaunchOrConnect, TheFirstRunStartsTheDaemonAndTheNextReusesIt) {
  Connect first{tmp.root(), fileLocks(), daemons};
  ServerLauncher::Launched launched = first();
  std::int64_t pid = pidOf(launched.server);
  EXPECT_EQ(readFile(tmp / "processId"), std::to_string(pid));
  EXPECT_EQ(launched.port, std::stoi(readFile(tmp / "socketPort")));
  EXPECT_EQ(first.starts, 1);
  if (!fileLocks()) {
    // The engine's runtime wrote the PID lock; the launcher reads it as live.
    lock::PidLock daemonLock(tmp / "daemonLock");
    EXPECT_EQ(daemonLock.readLockInfo(),
              (lock::PidLock::LockInfo{pid, *platform::processStartMillis(static_cast<int>(pid))}));
    EXPECT_FALSE(daemonLock.probe());
  }
  std::string server = "OsProcess(" + std::to_string(pid) + ")";
  const std::vector<std::string> started = {
      "Acquiring the launcher lock: " + first.launcherLock,
      "launchOrConnectToServer attempt",
      "Checking if the daemon lock is available: " + first.daemonLock,
      "The daemon lock is available, starting the server.",
      "The server has started: " + server,
      "Waiting for the server to take the daemon lock: " + first.daemonLock,
      "The server " + server + " has taken the daemon lock: " + first.daemonLock,
      "Reading server port: " + tmp.root().string(),
  };
  ASSERT_GE(first.log.size(), started.size() + 2);
  EXPECT_THAT(std::vector<std::string>(first.log.begin(), first.log.begin() + started.size()),
              ElementsAreArray(started));
  EXPECT_THAT(std::vector<std::string>(first.log.end() - 2, first.log.end()),
              ElementsAreArray({std::string("Read server port"), "Connecting: " + std::to_string(launched.port)}));
  EXPECT_EQ(launched.toString(), "Launched(Some(Socket[addr=localhost/127.0.0.1,port=" + std::to_string(launched.port) +
                                     ",localport=" + std::to_string(launched.socket->localPort()) + "])," + server +
                                     "," + std::to_string(launched.port) + ")");
  EXPECT_EQ(DaemonConfig::readFrom(tmp / "daemonLaunchFingerprint.json"), kFingerprint);
  launched.close();
  launched.close();

  Connect second{tmp.root(), fileLocks(), daemons};
  ServerLauncher::Launched again = second();
  EXPECT_EQ(second.starts, 0);
  EXPECT_EQ(pidOf(again.server), pid);
  EXPECT_THAT(second.log, ElementsAreArray({
                              "Acquiring the launcher lock: " + second.launcherLock,
                              std::string("launchOrConnectToServer attempt"),
                              "Checking if the daemon lock is available: " + second.daemonLock,
                              std::string("The daemon lock is not available, there is already a server running."),
                              "Trying to read the process ID of a running daemon from " + (tmp / "processId").string(),
                              "Read PID: " + std::to_string(pid),
                              "Reading server port: " + tmp.root().string(),
                              std::string("Read server port"),
                              "Connecting: " + std::to_string(again.port),
                          }));
}

TEST_P(LaunchOrConnect, ADaemonWithAnotherFingerprintIsRetired) {
  Connect first{tmp.root(), fileLocks(), daemons};
  std::int64_t oldPid = pidOf(first().server);
  Connect changed{tmp.root(), fileLocks(), daemons};
  changed.fingerprint.jvmOpts = {"-Xss10m", "-Xmx1g"};
  std::int64_t newPid = pidOf(changed().server);
  EXPECT_NE(newPid, oldPid);
  EXPECT_TRUE(eventually([&] { return !platform::isProcessAlive(static_cast<int>(oldPid)); }))
      << "the old daemon exits";
  ASSERT_GE(changed.log.size(), 4u);
  EXPECT_EQ(changed.log[1], "JVM options changed (List(-Xss10m) -> List(-Xss10m, -Xmx1g))");
  EXPECT_EQ(changed.log[2], "Terminating old daemon due to config mismatch: " + kFingerprint.toString() + " -> " +
                                changed.fingerprint.toString());
  EXPECT_EQ(changed.log[3], "Old daemon terminated");
  EXPECT_EQ(changed.starts, 1);
  EXPECT_EQ(DaemonConfig::readFrom(tmp / "daemonLaunchFingerprint.json"), changed.fingerprint);
}

TEST_P(LaunchOrConnect, ADaemonThatDiesAtStartEndsTheLaunchWithItsOutput) {
  Connect connect{tmp.root(), fileLocks(), daemons, {{"ZELK_TEST_DAEMON_START", "die:4"}}};
  try {
    testing::DaemonEndNoticed noticed(daemons);
    connect();
    FAIL() << "launched";
  } catch (const api::daemon::ZelkException& e) {
    std::string pid = connect.log[4].substr(std::string("The server has started: OsProcess(").size());
    pid.pop_back();
    EXPECT_EQ(*e.message(), "Server died during startup: ServerDied(OsProcess(" + pid +
                                "),ServerLaunchOutputs{Daemon stdout:\n\ndaemon failed to start (stdout)\n\n\n"
                                "Daemon stderr:\n\ndaemon failed to start (stderr)\n\n\n})");
  }
  EXPECT_EQ(connect.starts, 1);
  EXPECT_THAT(connect.log.back(), HasSubstr("failed to start: ServerLaunchOutputs{"));
  lock::Locks locks = lock::Locks::forDirectory(tmp.root().string(), fileLocks());
  EXPECT_TRUE(locks.launcherLock->probe()) << "the launcher lock is released";
}

// Trying again cannot bring a `java` that is not there, nor room for the
// fingerprint or for one more log record on a full disk (and each new try
// could start one more daemon): the launch ends at once with that failure.
TEST_P(LaunchOrConnect, AStepThatTryingAgainCannotMendEndsTheLaunchAtOnce) {
  const std::string fullLog = "java.io.IOException: /out/zelk-launcher/log (No space left on device)";
  struct Case {
    const char* what;
    bool startFails;
    bool fingerprintWritable;
    std::string failingLogLine;
    std::string failure;  // {dir}: the case's folder
    int starts;
  };
  const Case cases[] = {
      {"the start function fails", true, true, "", "java.io.IOException: cannot start", 1},
      {"the fingerprint cannot be written", false, false, "",
       "java.io.IOException: {dir}/daemonLaunchFingerprint.json (Is a directory)", 0},
      {"the log fails before the start", false, true, "launchOrConnectToServer attempt", fullLog, 0},
      {"the log fails after the start", false, true, "The server has started: TestStub", fullLog, 1},
  };
  for (const Case& c : cases) {
    fs::path dir = tmp / c.what;
    fs::create_directories(c.fingerprintWritable ? dir : dir / "daemonLaunchFingerprint.json");
    lock::Locks locks = lock::Locks::forDirectory(dir.string(), fileLocks());
    std::vector<std::string> log;
    int starts = 0;
    try {
      ServerLauncher::launchOrConnectToServer(
          locks, dir, 10000,
          [&]() -> LaunchedServer {
            ++starts;
            if (c.startFails) throw lang::IOException("cannot start");
            return TestStub{};
          },
          [](const ServerLaunchResult::ServerDied&) {},
          [&](const std::string& line) {
            if (line == c.failingLogLine) throw lang::IOException("/out/zelk-launcher/log (No space left on device)");
            log.push_back(line);
          },
          kFingerprint);
      ADD_FAILURE() << c.what << ": launched";
    } catch (const lang::Exception& e) {
      std::string failure = c.failure;
      if (auto at = failure.find("{dir}"); at != std::string::npos) failure.replace(at, 5, dir.string());
      EXPECT_EQ(e.toString(), failure) << c.what;
      EXPECT_FALSE(e.cause()) << c.what;
    }
    EXPECT_EQ(starts, c.starts) << c.what;
    EXPECT_LE(std::count(log.begin(), log.end(), "launchOrConnectToServer attempt"), 1) << c.what;
    EXPECT_TRUE(locks.launcherLock->probe()) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLockKinds, LaunchOrConnect, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FileLocks" : "PidLocks"; });

// A loopback listener of this process, standing in for a daemon.
struct Listener {
  explicit Listener(int wanted = 0) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(wanted));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 8);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd); }
  int fd;
  int port;
};

// The daemon lock held by this process itself, as a daemon would hold it.
std::unique_ptr<lock::Locked> holdDaemonLock(const fs::path& dir) { return lock::PidLock(dir / "daemonLock").lock(); }

struct Scripted {
  fs::path dir;
  std::int32_t timeoutMillis = 10000;
  std::vector<std::string> log{};
  std::optional<ServerLauncher::Launched> operator()() {
    lock::Locks locks = lock::Locks::forDirectory(dir.string(), false);
    return ServerLauncher::launchOrConnectToServer(
        locks, dir, timeoutMillis, []() -> LaunchedServer { throw lang::IOException("no start expected"); },
        [](const ServerLaunchResult::ServerDied&) {}, [&](const std::string& line) { log.push_back(line); },
        kFingerprint);
  }
};

TEST(LaunchOrConnectFiles, ANegativeProcessIdIsATestStub) {
  TempFolder tmp;
  auto held = holdDaemonLock(tmp.root());
  Listener listener;
  tmp.file("processId", "-1");
  tmp.file("socketPort", std::to_string(listener.port));
  Scripted connect{tmp.root()};
  auto launched = connect();
  EXPECT_EQ(launched->server, LaunchedServer(TestStub{}));
  EXPECT_EQ(launched->port, listener.port);
  EXPECT_THAT(connect.log, ::testing::Contains("Read PID: -1"));
}

TEST(LaunchOrConnectFiles, UnreadableProcessIdsAndPortsAreRetriedUntilTheBudgetEnds) {
  struct Case {
    std::optional<std::string> processId;
    std::optional<std::string> socketPort;
    std::string cause;
  };
  Listener listener;
  const std::string port = std::to_string(listener.port);
  const Case cases[] = {
      {std::nullopt, port, "java.lang.Exception: Failed to determine server status (timeout was 100ms)"},
      {std::to_string(::getpid()) + "\n", port,
       "java.lang.Exception: Failed to determine server status (timeout was 100ms)"},
      {"999999999", port, "java.lang.Exception: Failed to determine server status (timeout was 100ms)"},
      {"-1", port + "\n", "java.lang.NumberFormatException: For input string: \"" + port + "\n\""},
      {"-1", std::nullopt, "java.nio.file.NoSuchFileException: "},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    auto held = holdDaemonLock(tmp.root());
    if (c.processId) tmp.file("processId", *c.processId);
    if (c.socketPort) tmp.file("socketPort", *c.socketPort);
    Scripted connect{tmp.root(), 300};
    try {
      connect();
      ADD_FAILURE() << "connected";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(e.toString(), "java.lang.Exception: server launch failed (timeout was 300ms)");
      ASSERT_TRUE(e.cause());
      EXPECT_THAT(e.cause()->toString(), HasSubstr(c.cause)) << c.processId.value_or("none");
    }
    if (!c.processId || c.processId->back() == '\n')
      EXPECT_THAT(connect.log, ::testing::Contains("Read PID exception"));
  }
}

TEST(LaunchOrConnectFiles, AListenerOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  TempFolder tmp;
  auto held = holdDaemonLock(tmp.root());
  int port = Listener().port;  // free now; the other user's listener takes it
  ForkedChild other([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 'n';
    auto* listener = new Listener(port);  // kept until the child ends
    return listener->port == port ? 'y' : 'n';
  });
  ASSERT_EQ(other.answer(), 'y');
  tmp.file("processId", "-1");
  tmp.file("socketPort", std::to_string(port));
  Scripted connect{tmp.root()};
  try {
    connect();
    FAIL() << "connected";
  } catch (const api::daemon::ZelkException& e) {
    EXPECT_EQ(*e.message(), "The daemon port " + std::to_string(port) +
                                " is served by another user (uid 65534), refusing to connect");
  }
}

TEST(RetryWithTimeout, ValuesFailuresAndTheBudget) {
  int calls = 0;
  auto value = ServerLauncher::retryWithTimeout<int>(1000, "m", [&]() -> std::optional<int> {
    if (++calls < 3) throw lang::IOException("again");
    if (calls < 5) return std::nullopt;
    return 42;
  });
  EXPECT_EQ(value, 42);
  EXPECT_EQ(calls, 5);

  calls = 0;
  EXPECT_THROW(ServerLauncher::retryWithTimeout<int>(1000, "m",
                                                     [&]() -> std::optional<int> {
                                                       ++calls;
                                                       throw api::daemon::ZelkException("user error");
                                                     }),
               api::daemon::ZelkException);
  EXPECT_EQ(calls, 1);

  try {
    ServerLauncher::retryWithTimeout<int>(0, "nothing", [&]() -> std::optional<int> {
      ADD_FAILURE() << "called";
      return 1;
    });
    FAIL();
  } catch (const lang::Exception& e) {
    EXPECT_EQ(e.toString(), "java.lang.Exception: nothing (timeout was 0ms)");
    EXPECT_FALSE(e.cause());
  }
}

// A daemon that cannot be reached is asked again after 1 ms, then 2, 4, ...
// up to 20 ms: some 55 calls in one second. Without the growth it would be
// about a thousand; without the bound, ten.
TEST(RetryWithTimeout, ThePauseBetweenCallsGrowsToItsBound) {
  for (bool failing : {false, true}) {
    int calls = 0;
    EXPECT_THROW(ServerLauncher::retryWithTimeout<int>(1000, "m",
                                                       [&]() -> std::optional<int> {
                                                         ++calls;
                                                         if (failing) throw lang::IOException("refused");
                                                         return std::nullopt;
                                                       }),
                 lang::Exception);
    EXPECT_LT(calls, 100) << (failing ? "failing" : "no value");
    EXPECT_GT(calls, 15) << (failing ? "failing" : "no value");
  }
}

}  // namespace
}  // namespace zelk::client
