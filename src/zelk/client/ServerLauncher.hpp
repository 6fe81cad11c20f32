#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "zelk/api/NonFatal.hpp"
#include "zelk/api/daemon/ZelkException.hpp"
#include "zelk/client/DaemonConfig.hpp"
#include "zelk/client/Launched.hpp"
#include "zelk/client/LaunchedServer.hpp"
#include "zelk/client/ServerLaunchResult.hpp"
#include "zelk/client/lock/Locks.hpp"

namespace zelk::client {

// A step of the launch failed where trying again cannot help (the daemon's
// fingerprint or the launcher log cannot be written, no `java` to run, an
// environment past the system's limit): the launch ends at once with the
// cause, the step's own failure.
ZELK_FAILURE_TYPE(LaunchStepFailure, lang::RuntimeException, "zelk.client.LaunchStepFailure");

// Turns a daemon directory into an open connection to a live daemon: under the
// launcher lock it retires a daemon whose fingerprint no longer matches, finds
// out whether a daemon holds the daemon lock, starts one when none does, waits
// until it takes the lock, reads its port and connects on the loopback
// interface. Every step is reported through the log function.
struct ServerLauncher {
  using DaemonConfig = client::DaemonConfig;
  using Launched = client::Launched;
  using Path = std::filesystem::path;
  using Log = std::function<void(const std::string&)>;
  // Starts a daemon for the directory; must give an OsProcess.
  using StartServer = std::function<LaunchedServer()>;
  // Never returns normally.
  using ServerDiedHandler = std::function<void(const ServerLaunchResult::ServerDied&)>;

  static Launched launchOrConnectToServer(lock::Locks& locks, const Path& daemonDir, std::int32_t timeoutMillis,
                                          const StartServer& startServer, const ServerDiedHandler& serverDied,
                                          const Log& log, const DaemonConfig& fingerprint);

  // Calls `attempt` until it gives a value or the time-out (checked before each
  // call) is spent. A ZelkException or a LaunchStepFailure leaves at once;
  // other ordinary failures are remembered. After a call without a value the
  // next comes after a pause of 1 ms, growing to kLongestPause. Fails with
  // `message` + " (timeout was " + T + "ms)", caused by the last failure.
  static constexpr std::chrono::milliseconds kLongestPause{20};
  template <class T>
  static T retryWithTimeout(std::int64_t timeoutMillis, const std::string& message,
                            const std::function<std::optional<T>()>& attempt);
};

template <class T>
T ServerLauncher::retryWithTimeout(std::int64_t timeoutMillis, const std::string& message,
                                   const std::function<std::optional<T>()>& attempt) {
  const auto start = std::chrono::steady_clock::now();
  const auto budget = std::chrono::milliseconds(timeoutMillis);
  lang::Thrown lastFailure;
  // A call that gives nothing is followed by a pause that starts at 1 ms and
  // doubles up to kLongestPause, so that a daemon that cannot be reached
  // costs neither a core nor a flood of log lines.
  auto pause = std::chrono::milliseconds(1);
  while (std::chrono::steady_clock::now() - start < budget) {
    try {
      std::optional<T> value = attempt();
      if (value) return std::move(*value);
    } catch (const api::daemon::ZelkException&) {
      throw;
    } catch (const LaunchStepFailure&) {
      throw;
    } catch (...) {
      lang::Thrown failure = lang::Thrown::current();
      if (!api::NonFatal::isNonFatal(failure)) throw;
      lastFailure = std::move(failure);
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
  throw lang::Exception(message + " (timeout was " + std::to_string(timeoutMillis) + "ms)", lastFailure);
}

}  // namespace zelk::client
