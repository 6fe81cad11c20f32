#include "zelk/client/ServerLauncher.hpp"

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Numbers.hpp"
#include "platform/Files.hpp"
#include "zelk/client/lock/PidLock.hpp"

namespace fs = std::filesystem;

namespace zelk::client {

namespace {

using namespace std::chrono_literals;

using Launched = ServerLauncher::Launched;
using Path = ServerLauncher::Path;
using Log = ServerLauncher::Log;
using StartServer = ServerLauncher::StartServer;
using ServerDiedHandler = ServerLauncher::ServerDiedHandler;

// A file that cannot be opened is reported as missing; a failure while reading becomes an
// IOException that names the file.
std::string readWhole(const fs::path& file) {
  platform::Descriptor in = platform::openForReading(file);
  if (!in) throw lang::NoSuchFileException(file.string());
  try {
    return platform::readToEnd(in.get());
  } catch (const lang::IOException&) {
    throw lang::IOException(file.string() + " (cannot be read)");
  }
}

// The whole file as a decimal number within [min, max]; blanks and line
// breaks make it invalid.
std::int64_t readNumber(const fs::path& file, std::int64_t min, std::int64_t max) {
  std::string text = readWhole(file);
  auto value = toolbox::parseInteger(text, min, max);
  if (!value) throw lang::NumberFormatException("For input string: \"" + text + "\"");
  return *value;
}

// A path that is not there gives false; any other error is thrown, so that a folder that cannot be
// examined is not mistaken for an absent file.
bool fileExists(const fs::path& path) {
  std::error_code error;
  bool found = fs::exists(path, error);
  if (error && error != std::errc::no_such_file_or_directory)
    throw lang::IOException(path.string() + " (" + error.message() + ")");
  return found;
}

void createDirectories(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) throw lang::IOException(dir.string() + " (" + error.message() + ")");
}

std::string absoluteText(const fs::path& path) { return fs::absolute(path).string(); }

// Refuses a listener that belongs to another user: the launcher sends it the
// whole environment and runs the subprocesses it asks for.
void requireOwnListener(int port) {
  std::optional<std::vector<unsigned>> listed = platform::loopbackListenerOwners(port);
  if (!listed) return;  // a system that cannot tell
  const std::vector<unsigned>& owners = *listed;
  // This ordinary failure is remembered and retried by the outer loop, while the ZelkException
  // below ends the launch at once.
  if (owners.empty()) throw lang::IOException("No listening socket found on port " + std::to_string(port));
  unsigned self = platform::currentUserId();
  for (unsigned owner : owners)
    if (owner != self)
      throw api::daemon::ZelkException("The daemon port " + std::to_string(port) + " is served by another user (uid " +
                                       std::to_string(owner) + "), refusing to connect");
}

ServerLaunchOutputs readOutputs(const Path& daemonDir) {
  auto capture = [&](const char* name) -> std::optional<std::string> {
    Path file = daemonDir / name;
    std::error_code error;
    // When file_size fails it returns the largest value, which passes the "< 1" test, so the error
    // code has to be looked at last.
    if (!fs::exists(file, error) || fs::file_size(file, error) < 1 || error) return std::nullopt;
    return readWhole(file);
  };
  ServerLaunchOutputs outputs;
  outputs.stdout_ = capture("stdout");
  outputs.stderr_ = capture("stderr");
  return outputs;
}

// None means the daemon holds the lock; a value means it died first and carries its output. There
// is no time-out here: the loop ends only when the lock is taken or the process is gone, and the
// callers' budgets do not interrupt it.
std::optional<ServerLaunchOutputs> waitUntilDaemonTakesTheLock(lock::Lock& daemonLock, const Path& daemonDir,
                                                               const LaunchedServer& server) {
  for (;;) {
    if (!daemonLock.probe()) return std::nullopt;
    // isAlive() is false for a TestStub, so a start callback that gave one would be reported as a
    // dead daemon unless the lock was already taken.
    if (!isAlive(server)) return readOutputs(daemonDir);
    OsProcess::reapEnded();  // an earlier daemon's lock file stays held while it is unreaped
    std::this_thread::sleep_for(1ms);
  }
}

Launched connectToServer(const Path& daemonDir, const LaunchedServer& server, const Log& log) {
  log("Reading server port: " + absoluteText(daemonDir));
  // A missing or malformed socketPort throws, which makes the outer loop start a new attempt; a
  // freshly started daemon may thus take the lock first and write its port later.
  auto port = static_cast<std::int32_t>(readNumber(daemonDir / "socketPort", INT32_MIN, INT32_MAX));
  log("Read server port");
  log("Connecting: " + std::to_string(port));
  platform::Socket socket = platform::Socket::connectLoopback(port);
  // The owner can be checked only once something listens. It is checked before the socket is
  // handed out, so this function has written nothing to a listener it refuses.
  requireOwnListener(port);
  return Launched{std::move(socket), server, port};
}

// A step of the launch whose failure trying again cannot mend.
template <class Step>
auto withoutRetry(const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (...) {
    lang::Thrown failure = lang::Thrown::current();
    if (!api::NonFatal::isNonFatal(failure)) throw;
    throw LaunchStepFailure(failure->toString(), failure);
  }
}

// One look at the directory; none on any ordinary failure but a failed start.
std::optional<ServerLaunchResult::Any> probe(lock::Locks& locks, const Log& log, const Path& daemonDir,
                                             const DaemonConfig& fingerprint, const StartServer& startServer) {
  auto outcome = api::NonFatal::Try([&]() -> std::optional<ServerLaunchResult::Any> {
    OsProcess::reapEnded();
    lock::Lock& daemonLock = *locks.daemonLock;
    if (daemonLock.probe()) {
      log("The daemon lock is available, starting the server.");
      withoutRetry([&] { fingerprint.writeTo(daemonDir / "daemonLaunchFingerprint.json"); });
      // A port left by an earlier daemon would lead the connect step to that
      // daemon (perhaps still on its way out) instead of the one started now.
      std::error_code ignored;
      fs::remove(daemonDir / "socketPort", ignored);
      LaunchedServer server = withoutRetry(startServer);
      log("The server has started: " + toString(server));
      log("Waiting for the server to take the daemon lock: " + daemonLock.toString());
      if (auto outputs = waitUntilDaemonTakesTheLock(daemonLock, daemonDir, server)) {
        log("The server " + toString(server) + " failed to start: " + outputs->toString());
        return ServerLaunchResult::ServerDied{server, *outputs};
      }
      log("The server " + toString(server) + " has taken the daemon lock: " + daemonLock.toString());
      return ServerLaunchResult::Success{server};
    }
    log("The daemon lock is not available, there is already a server running.");
    Path processIdFile = daemonDir / "processId";
    log("Trying to read the process ID of a running daemon from " + absoluteText(processIdFile));
    std::int64_t pid;
    try {
      pid = readNumber(processIdFile, INT64_MIN, INT64_MAX);
    } catch (const lang::IOException&) {
      log("Read PID exception");
      return std::nullopt;
    } catch (const lang::NumberFormatException&) {
      log("Read PID exception");
      return std::nullopt;
    }
    log("Read PID: " + std::to_string(pid));
    if (pid < 0) return ServerLaunchResult::AlreadyRunning{TestStub{}};
    if (pid > INT32_MAX || !platform::isProcessAlive(static_cast<int>(pid))) return std::nullopt;
    return ServerLaunchResult::AlreadyRunning{OsProcess(pid)};
  });
  if (auto* result = std::get_if<std::optional<ServerLaunchResult::Any>>(&outcome)) return std::move(*result);
  const lang::Thrown& failure = std::get<lang::Thrown>(outcome);
  if (dynamic_cast<const LaunchStepFailure*>(failure.get())) failure.rethrow();
  return std::nullopt;
}

ServerLaunchResult::Any ensureServerIsRunning(lock::Locks& locks, const Path& daemonDir, const StartServer& startServer,
                                              std::int64_t timeoutMillis, const Log& log,
                                              const DaemonConfig& fingerprint) {
  // The folder must exist before probe() writes the fingerprint into it.
  createDirectories(daemonDir);
  log("Checking if the daemon lock is available: " + locks.daemonLock->toString());
  return ServerLauncher::retryWithTimeout<ServerLaunchResult::Any>(
      timeoutMillis, "Failed to determine server status",
      [&] { return probe(locks, log, daemonDir, fingerprint, startServer); });
}

std::optional<Launched> launchAttempt(lock::Locks& locks, const Path& daemonDir, std::int32_t timeoutMillis,
                                      const StartServer& startServer, const ServerDiedHandler& serverDied,
                                      const Log& log, const DaemonConfig& fingerprint) {
  log("launchOrConnectToServer attempt");
  // A third of the whole budget goes to settling the server: with 10000 ms the inner loop begins
  // no probe after 3333 ms and throws, and the outer loop, still within its 10000 ms, can try
  // again about twice more.
  ServerLaunchResult::Any result =
      ensureServerIsRunning(locks, daemonDir, startServer, timeoutMillis / 3, log, fingerprint);
  if (const auto* died = std::get_if<ServerLaunchResult::ServerDied>(&result)) {
    // The handler is expected to throw. A ZelkException from it ends the launch at once; any other
    // ordinary failure is retried by the outer loop.
    serverDied(*died);
    throw lang::IllegalStateException("The died handler returned: " + died->toString());
  }
  const LaunchedServer& server = std::holds_alternative<ServerLaunchResult::Success>(result)
                                     ? std::get<ServerLaunchResult::Success>(result).server
                                     : std::get<ServerLaunchResult::AlreadyRunning>(result).server;
  return connectToServer(daemonDir, server, log);
}

// Asks every 100 ms for about 5 s and returns in either case. If the lock is still held, probe()
// finds no processId file and gives none until the lock comes free.
void waitForOldDaemonToExit(lock::Lock& daemonLock) {
  const auto deadline = std::chrono::system_clock::now() + 5000ms;
  while (!daemonLock.probe() && std::chrono::system_clock::now() < deadline) std::this_thread::sleep_for(100ms);
}

void terminateOnMismatch(const DaemonConfig& stored, const DaemonConfig& current, const Log& log,
                         const Path& processIdFile, lock::Locks& locks) {
  std::vector<std::string> mismatches = stored.checkMismatchAgainst(current);
  if (mismatches.empty()) return;
  for (const std::string& mismatch : mismatches) log(mismatch);
  log("Terminating old daemon due to config mismatch: " + stored.toString() + " -> " + current.toString());
  std::error_code error;
  // Removing this file is the only step taken here to make the old daemon exit; no signal is sent.
  // A file that is already gone is not an error, but one that cannot be removed stops the launch
  // before the wait.
  fs::remove(processIdFile, error);
  if (error) throw lang::IOException(processIdFile.string() + " (" + error.message() + ")");
  waitForOldDaemonToExit(*locks.daemonLock);
  log("Old daemon terminated");
}

}  // namespace

ServerLauncher::Launched ServerLauncher::launchOrConnectToServer(lock::Locks& locks, const Path& daemonDir,
                                                                 std::int32_t timeoutMillis,
                                                                 const StartServer& startServer,
                                                                 const ServerDiedHandler& serverDied, const Log& log,
                                                                 const DaemonConfig& fingerprint) {
  OsProcess::reapEnded();
  log("Acquiring the launcher lock: " + locks.launcherLock->toString());
  std::unique_ptr<lock::Locked> launcherLocked = locks.launcherLock->lock();
  std::optional<Launched> launched;
  try {
    Path processIdFile = daemonDir / "processId";
    Path fingerprintFile = daemonDir / "daemonLaunchFingerprint.json";
    if (fileExists(processIdFile) && fileExists(fingerprintFile)) {
      if (auto stored = DaemonConfig::readFrom(fingerprintFile))
        terminateOnMismatch(*stored, fingerprint.asStored(), log, processIdFile, locks);
    }
    // A log that cannot take a record (a full disk) stays so, and each new
    // try could start one more daemon.
    Log logOrEnd = [&log](const std::string& line) { withoutRetry([&] { log(line); }); };
    launched.emplace(retryWithTimeout<Launched>(timeoutMillis, "server launch failed", [&] {
      return launchAttempt(locks, daemonDir, timeoutMillis, startServer, serverDied, logOrEnd, fingerprint);
    }));
  } catch (const LaunchStepFailure& failure) {
    api::NonFatal::Try([&] { launcherLocked->release(); });
    failure.cause().rethrow();
  } catch (...) {
    api::NonFatal::Try([&] { launcherLocked->release(); });
    throw;
  }
  launcherLocked->release();
  return std::move(*launched);
}

}  // namespace zelk::client
