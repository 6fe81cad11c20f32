#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Socket.hpp"
#include "zelk/client/LaunchedServer.hpp"
#include "zelk/client/lock/Locks.hpp"
#include "zelk/launcher/ChildEnvironment.hpp"
#include "zelk/rpc/RpcConsole.hpp"

namespace zelk::launcher {

// Runs one command of the user through the daemon of an output directory:
// finds or starts the daemon, sends the run parameters and the command,
// relays the daemon's output and requests, and returns the exit code.
struct ZelkServerLauncher {
  using Path = std::filesystem::path;
  using Log = std::function<void(const std::string&)>;
  // Starts a daemon for the directory and gives its process.
  using LaunchCallback = std::function<client::LaunchedServer(const Path& daemonDir, const client::lock::Locks&)>;

  ChildEnvironment env;  // shared with the Initialize line of each connection
  std::vector<std::string> args;
  LaunchCallback launchCallback;
  std::string zelkVersion;
  std::vector<std::string> jvmOpts;
  std::vector<std::string> zelkRepositories;
  std::int32_t serverInitWaitMillis = 10000;
  bool useFileLocks = false;

  // The command's exit code, 101 included. The daemon directory is absolute.
  std::int32_t run(const Path& daemonDir, const std::optional<Path>& javaHome, const Log& log) const;
  // The RPC exchange of one command over an open connection to `server`.
  std::int32_t runRpc(platform::Socket& socket, const client::LaunchedServer& server,
                      const std::optional<Path>& javaHome, const Path& daemonDir, const Log& log) const;

  static void stdoutConsole(const rpc::RpcConsole::Message& message);
  static void stderrConsole(const rpc::RpcConsole::Message& message);
};

}  // namespace zelk::launcher
