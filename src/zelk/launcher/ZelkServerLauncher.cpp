#include "zelk/launcher/ZelkServerLauncher.hpp"

#include <chrono>
#include <ostream>
#include <thread>

#include "platform/Io.hpp"
#include "platform/Process.hpp"
#include "platform/StandardStreams.hpp"
#include "zelk/api/NonFatal.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/api/daemon/Result.hpp"
#include "zelk/api/daemon/ZelkException.hpp"
#include "zelk/client/ClientUtil.hpp"
#include "zelk/client/ServerLauncher.hpp"
#include "zelk/constants/Util.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/launcher/FailureReport.hpp"
#include "zelk/rpc/ConsoleStreams.hpp"

namespace fs = std::filesystem;

namespace zelk::launcher {

namespace {

using client::ServerLauncher;

std::string javaHomeText(const std::optional<fs::path>& javaHome) {
  return javaHome ? api::PathRef::toAbsString(*javaHome) : "";
}

// The daemon directory is private to its user: whoever can write into it
// can point the launcher at a port of their own.
void createPrivateDirectory(const fs::path& dir) {
  std::error_code error;
  fs::file_status status = fs::status(dir, error);
  if (!fs::is_directory(status)) {
    fs::create_directories(dir.parent_path(), error);
    if (!error) fs::create_directory(dir, error);
    // An error is accepted when the directory is there after all, for instance because another
    // launcher created it at the same moment.
    if (error && !fs::is_directory(dir)) throw lang::IOException(dir.string() + " (" + error.message() + ")");
    // A new directory gets its mode from the umask, for example 0755, so the status is read again
    // for the check below.
    status = fs::status(dir, error);
  }
  // A change of mode is a write to the file system, for every command: only
  // when the folder is not private already.
  if (status.permissions() != fs::perms::owner_all)
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, error);
}

// An ordinary failure: not fatal, and not the daemon's own failure chain.
bool isOrdinary(const lang::Thrown& failure) {
  return api::NonFatal::isNonFatal(failure) &&
         !dynamic_cast<const api::daemon::Result::SerializedException*>(failure.get());
}

template <class F>
void closeQuietly(F&& close) {
  try {
    close();
  } catch (...) {
    // A failure that is not ordinary must still reach the caller, even from cleanup.
    if (!isOrdinary(lang::Thrown::current())) throw;
  }
}

// A daemon killed in the middle of a command closes its connections one by
// one while it exits: for a moment it still holds its lock and takes
// connections on its port, and a launcher started then would connect to it
// and fail in turn. So the run ends once the process has gone, or after the
// wait an old daemon gets. A daemon that dropped the connection but is not
// ending is not waited for: its end is nowhere near.
void awaitEnd(const client::LaunchedServer& server, const ZelkServerLauncher::Log& log) {
  if (!client::isAlive(server) || !client::isEnding(server)) return;
  log("Waiting for the daemon " + client::toString(server) + " to end");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
  while (client::isAlive(server) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void reportToStderr(const lang::Thrown& failure) {
  rpc::ConsoleStreams::standard().flush();
  platform::standardError() << FailureReport::render(failure) << std::flush;
}

}  // namespace

// The RPC client lets out what these hold back before it waits or serves a
// request, so a line is never seen later than the launcher could show it.
void ZelkServerLauncher::stdoutConsole(const rpc::RpcConsole::Message& message) {
  rpc::ConsoleStreams::standard().toStdout(message);
}
void ZelkServerLauncher::stderrConsole(const rpc::RpcConsole::Message& message) {
  rpc::ConsoleStreams::standard().toStderr(message);
}

std::int32_t ZelkServerLauncher::run(const Path& daemonDir, const std::optional<Path>& javaHome, const Log& log) const {
  createPrivateDirectory(daemonDir);
  client::lock::Locks locks = client::lock::Locks::forDirectory(api::PathRef::toAbsString(daemonDir), useFileLocks);
  log("launchOrConnectToServer: " + locks.toString());
  const std::string* envValue = env.find("PATHKIT_PATH_RELATIVIZER_BASE");
  client::DaemonConfig fingerprint{zelkVersion, javaHomeText(javaHome), jvmOpts, zelkRepositories,
                                   envValue ? *envValue : ""};
  std::optional<ServerLauncher::Launched> launched;
  try {
    launched.emplace(ServerLauncher::launchOrConnectToServer(
        locks, daemonDir, serverInitWaitMillis, [&] { return launchCallback(daemonDir, locks); },
        [](const client::ServerLaunchResult::ServerDied& died) {
          throw api::daemon::ZelkException("Server died during startup: " + died.toString());
        },
        log, fingerprint));
    log("runWithConnection (RPC): " + launched->toString());
    std::int32_t exitCode = runRpc(*launched->socket, launched->server, javaHome, daemonDir, log);
    log("runWithConnection exit code: " + std::to_string(exitCode));
    closeQuietly([&] { launched->close(); });
    closeQuietly([&] { locks.close(); });
    return exitCode;
  } catch (...) {
    if (launched) closeQuietly([&] { launched->close(); });
    closeQuietly([&] { locks.close(); });
    throw;
  }
}

std::int32_t ZelkServerLauncher::runRpc(platform::Socket& socket, const client::LaunchedServer& server,
                                        const std::optional<Path>& javaHome, const Path& /*daemonDir*/,
                                        const Log& log) const {
  std::unique_ptr<DaemonRpc::Client> rpcClient;
  std::int32_t exitCode;
  try {
    auto reader = rpc::LineReader::over(platform::duplicate(socket.fd()));
    auto writer = rpc::PrintStream::over(platform::duplicate(socket.fd()));
    DaemonRpc::Initialize initialize{
        constants::Util::hasConsole(),
        platform::currentPid(),
        zelkVersion,
        javaHomeText(javaHome),
        jvmOpts,
        args,
        env,
        client::ClientUtil::getUserSetProperties(),
        zelkRepositories,
    };
    rpcClient = DaemonRpc::createClient(initialize, std::move(reader), std::move(writer), &stdoutConsole,
                                        &stderrConsole, DaemonRpc::defaultRunSubprocessWithStreams());
    exitCode = rpcClient->apply(DaemonRpc::RunCommand{}).exitCode;
  } catch (...) {
    lang::Thrown failure = lang::Thrown::current();
    if (!isOrdinary(failure)) throw;
    reportToStderr(failure);
    if (socket.peerHasClosed()) awaitEnd(server, log);
    return 1;
  }
  try {
    rpcClient->close();
  } catch (...) {
    lang::Thrown failure = lang::Thrown::current();
    if (!isOrdinary(failure)) throw;
    reportToStderr(failure);
    return exitCode < 0 ? 1 : exitCode;
  }
  return exitCode;
}

}  // namespace zelk::launcher
