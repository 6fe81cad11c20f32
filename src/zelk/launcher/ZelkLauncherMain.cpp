/*
 * Turns a command line and its workspace into one engine run and an exit code. Control goes from
 * main through main0 into launcherFlow, which picks the output folder and the mode, sets up log,
 * proxy and environment, and gathers the configuration. From there the engine either runs once as
 * a child or is reached through runViaDaemon, which runs again while the code is 101. Failures
 * inside launcherFlow's try block are reported there, those before it travel up to main, and both
 * give exit code 1.
 */
#include "zelk/launcher/ZelkLauncherMain.hpp"

#include <functional>
#include <ostream>

#include "base/lang/Throwable.hpp"
#include "platform/Io.hpp"
#include "platform/StandardStreams.hpp"
#include "platform/System.hpp"
#include "resolver/ProxySetup.hpp"
#include "zelk/api/PathRef.hpp"
#include "zelk/api/daemon/ZelkException.hpp"
#include "zelk/api/internal/PathAliasing.hpp"
#include "zelk/constants/BuildInfo.hpp"
#include "zelk/internal/OutputDirectoryLayout.hpp"
#include "zelk/internal/ZelkCliConfig.hpp"
#include "zelk/launcher/CoursierClient.hpp"
#include "zelk/launcher/FailureReport.hpp"
#include "zelk/launcher/LauncherLog.hpp"
#include "zelk/launcher/RunContext.hpp"
#include "zelk/launcher/ZelkProcessLauncher.hpp"
#include "zelk/launcher/ZelkServerLauncher.hpp"

namespace zelk::launcher {

namespace fs = std::filesystem;
using Path = ZelkLauncherMain::Path;
using Env = ZelkLauncherMain::Env;
using LogCallback = std::function<void(const std::string&)>;
using constants::OutFolderMode;

namespace {

// The report of a failure that leaves the entry unhandled.
void reportUnhandled(const lang::Thrown& failure) {
  platform::writeAll(2, "Exception in thread \"main\" " + FailureReport::render(failure));
}

// A command line that does not parse gives no value, and its error is dropped here. launcherFlow
// then takes the defaults (regular output folder, daemon, no file locks) and still hands the
// arguments on unchanged.
std::optional<internal::ZelkCliConfig> parseCli(const std::vector<std::string>& args) {
  auto parsed = internal::ZelkCliConfig::parse(args);
  if (auto* success = std::get_if<api::daemon::Result::Success<internal::ZelkCliConfig>>(&parsed))
    return success->get();
  return std::nullopt;
}

// The remote-cache options and their values, key by key in a fixed order.
std::vector<std::string> remoteCacheArgs(const Path& workDir) {
  static const std::pair<const char*, const char*> kKeys[] = {
      {"zelk-remote-cache-location", "--remote-cache-location"},
      {"zelk-remote-cache-salt", "--remote-cache-salt"},
      {"zelk-remote-cache-filter", "--remote-cache-filter"},
  };
  std::vector<std::string> args;
  // Each value gets its own option: two filters a and b give --remote-cache-filter a
  // --remote-cache-filter b. A key without values adds nothing.
  for (const auto& [key, option] : kKeys)
    for (const std::string& value : ZelkProcessLauncher::loadZelkConfig(key, workDir)) {
      args.push_back(option);
      args.push_back(value);
    }
  return args;
}

std::vector<std::string> joined(std::initializer_list<const std::vector<std::string>*> parts) {
  std::vector<std::string> all;
  for (const auto* part : parts) all.insert(all.end(), part->begin(), part->end());
  return all;
}

// The log's path relative to the workspace, segments joined with "/".
std::string relativeText(const Path& file, const Path& workDir) {
  // Both sides are made absolute first, since a relative and an absolute path have no lexical
  // relation and give an empty result. With /w as the workspace, /w/out/zelk-launcher/log becomes
  // out/zelk-launcher/log.
  Path relative = api::PathRef::toAbsNioPath(file).lexically_relative(api::PathRef::toAbsNioPath(workDir));
  return relative.empty() ? api::PathRef::toAbsString(file) : relative.generic_string();
}

constexpr int kMaxRetries = 10;
constexpr int kServerInitWaitMillis = 10000;

void logBspInfoMessage(const std::string& outDir, const std::string& regularOutDir) {
  platform::standardError() << ZelkLauncherMain::bspInfoMessage(outDir, regularOutDir) << "\n" << std::flush;
}

// Runs one launcher until its code is not 101 or the reruns are used up. The JVM options are read
// from childEnv before it is moved into the launcher, and that order must stay.
int runViaDaemon(const std::vector<std::string>& engineArgs, OutFolderMode outMode, const RunContext& run,
                 const std::vector<std::string>& daemonClassPath, bool useFileLocks, ChildEnvironment childEnv,
                 const std::vector<std::string>& repositories, const LogCallback& logCallback) {
  // The variables laid over the base are none of the JVM options'.
  std::vector<std::string> jvmOpts = ZelkProcessLauncher::computeJvmOpts(run.workDir, *childEnv.base);
  std::optional<Path> javaHome = ZelkProcessLauncher::javaHome(run, repositories);
  ZelkServerLauncher launcher{
      .env = std::move(childEnv),
      .args = engineArgs,
      .launchCallback = {},  // set below: it refers to the launcher
      .zelkVersion = constants::BuildInfo::zelkVersion().value_or(""),
      .jvmOpts = std::move(jvmOpts),
      .zelkRepositories = repositories,
      .serverInitWaitMillis = kServerInitWaitMillis,
      .useFileLocks = useFileLocks,
  };
  // The launcher and its callback live within this call, so they refer to its
  // arguments and to the launcher's own environment.
  launcher.launchCallback = [&](const Path& daemonDir, const client::lock::Locks&) -> client::LaunchedServer {
    // The merged environment is built only when this callback runs. It comes from launcher.env,
    // because childEnv was moved from and no longer holds the variables.
    return client::OsProcess(ZelkProcessLauncher::launchZelkDaemon(daemonDir, outMode, daemonClassPath, useFileLocks,
                                                                   run, launcher.env.merged(), repositories));
  };
  Path daemonDir = run.outDir / "zelk-daemon";
  ZelkProcessLauncher::prepareZelkRunFolder(daemonDir);

  int code = launcher.run(daemonDir, javaHome, logCallback);
  // The first run and kMaxRetries reruns make at most 11 runs: codes 101, 101, 0 stop after the
  // third with 0, while eleven times 101 leaves the loop with 101 still set.
  for (int reruns = 0; code == 101 && reruns < kMaxRetries; ++reruns)
    code = launcher.run(daemonDir, javaHome, logCallback);
  if (code == 101) {
    platform::standardError() << "Max launcher retries exceeded (" << kMaxRetries << "), exiting"
                              << "\n"
                              << std::flush;
    return 101;
  }
  return code;
}

int launcherFlow(const std::vector<std::string>& args, const std::shared_ptr<const Env>& processEnv,
                 const Path& workDir) {
  // The workspace is the current directory; once removed, every path below it fails. Only a directory
  // that could not be read (the workspace is then no absolute path) can be gone: a warm start asks once.
  if (!workDir.is_absolute() && !platform::currentDirectoryExists())
    throw lang::IOException("The current directory no longer exists");
  const Env& env = *processEnv;
  std::optional<internal::ZelkCliConfig> cli = parseCli(args);
  bool bsp = cli && cli->bsp;
  // bspInstall selects the BSP output folder too, but the note on that folder is printed only for
  // bsp.
  bool bspMode = bsp || (cli && cli->bspInstall);
  bool useFileLocks = cli && cli->useFileLocks;
  OutFolderMode outMode = bspMode ? OutFolderMode::BSP : OutFolderMode::REGULAR;

  internal::OutputDirectoryLayout::Resolved resolved =
      internal::OutputDirectoryLayout::resolve(outMode, workDir, toolbox::Shared<Env>(processEnv));
  // A dedicated BSP folder rules out the daemon: separateBsp turns on noDaemonMode whatever the
  // command line says, and later picks the main class. With a shared folder, a BSP run goes
  // through the daemon unless the command line disables it.
  bool separateBsp = bspMode && internal::OutputDirectoryLayout::bspOutOverride(workDir, env).has_value();
  bool noDaemonMode = (cli && cli->noDaemonEnabled() >= 1) || separateBsp;

  RunContext run = RunContext::of(processEnv, workDir, resolved);
  LauncherLog log(run.outDir / "zelk-launcher" / "log");
  if (bsp) logBspInfoMessage(resolved.outDir, resolved.regularOutDir);

  resolver::setupProxy(env);
  Env workspaceVars = api::internal::PathAliasing::workspaceEnvVars(workDir);
  api::internal::PathAliasing::ensureProcessCwdAliases(workDir, [&workDir] { return workDir; });
  // The process environment is not copied: the child's lays the workspace's variables over it.
  ChildEnvironment childEnv{resolved.effectiveEnv, std::move(workspaceVars)};

  try {
    std::vector<std::string> repositories = ZelkProcessLauncher::loadZelkConfig("zelk-repositories", workDir);
    std::vector<std::string> daemonClassPath = CoursierClient::resolveZelkDaemon(run, repositories);
    std::vector<std::string> remoteCache = remoteCacheArgs(workDir);
    std::vector<std::string> zelkOpts = ZelkProcessLauncher::loadZelkConfig("zelk-opts", workDir);
    // Workspace options stand before the typed ones. The mode was chosen from args alone, so an
    // option set in zelk-opts reaches the engine but does not change the choice made above.
    std::vector<std::string> engineArgs = joined({&zelkOpts, &remoteCache, &args});

    if (noDaemonMode) {
      std::string mainClass = separateBsp ? "zelk.daemon.ZelkBspMain" : "zelk.daemon.ZelkNoDaemonMain";
      return ZelkProcessLauncher::launchZelkNoDaemon(engineArgs, outMode, daemonClassPath, mainClass, useFileLocks, run,
                                                     childEnv.merged(), repositories);
    }
    LogCallback logCallback = [&log](const std::string& message) { log.append(message); };
    // childEnv can be moved here, as the no-daemon branch has already returned. The callback's
    // reference to log stays valid, since runViaDaemon returns before log goes out of scope.
    return runViaDaemon(engineArgs, outMode, run, daemonClassPath, useFileLocks, std::move(childEnv), repositories,
                        logCallback);
  } catch (const api::daemon::ZelkException& e) {
    // Only the message is shown for this type, and no report goes to the log. The handler has to
    // stand before the catch-all, which would otherwise take these failures too.
    platform::standardError() << e.message().value_or("") << "\n" << std::flush;
    return 1;
  } catch (...) {
    std::string report = FailureReport::render(lang::Thrown::current());
    log.append(report);
    log.flush();
    platform::standardError() << report << "\n"
                              << "Zelk launcher failed. See " << relativeText(log.file(), workDir) << " for details.\n"
                              << std::flush;
    return 1;
  }
}

int main0(const std::vector<std::string>& args, const std::shared_ptr<const Env>& env, const Path& workDir) {
  if (env->contains("ZELK_TEST_EXIT_AFTER_BSP_CHECK")) return 0;
  return api::internal::PathAliasing::withRawPathSerializer([&] { return launcherFlow(args, env, workDir); });
}

}  // namespace

int ZelkLauncherMain::main(int argc, char** argv) {
  // A reader of the launcher's output that goes away early (`zelk task | head`)
  // must not end the launcher in the middle of a daemon's command: the output
  // is dropped and the command's exit code still comes back.
  platform::ignoreBrokenPipes();
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    Path workDir = api::PathRef::toAbsNioPath(platform::currentDirectory());
    std::shared_ptr<const Env> env = platform::environmentSnapshot();
    return main0(args, env, workDir);
  } catch (...) {
    // Describing the failure can itself throw, and an exception that left main would end the
    // process through std::terminate. The fixed text then replaces the description, and the exit
    // code is still 1.
    try {
      reportUnhandled(lang::Thrown::current());
    } catch (...) {
      platform::writeAll(2, "Exception in thread \"main\" (the failure could not be described)\n");
    }
    return 1;
  }
}

std::string ZelkLauncherMain::bspInfoMessage(const std::string& outDir, const std::string& regularOutDir) {
  // The two are compared as texts, so one folder spelled in two ways counts as dedicated. When
  // they are equal, one name is enough for the message.
  if (outDir == regularOutDir)
    return "Zelk is running in BSP mode, sharing the regular '" + outDir +
           "' output directory and daemon/task caches with CLI builds. Set `zelk-separate-bsp-output-dir: true` "
           "in the root build header or 'ZELK_BSP_OUTPUT_DIR' to use a dedicated BSP output directory instead.";
  return "Zelk is running in BSP mode, using the dedicated output directory '" + outDir +
         "'. Remove `zelk-separate-bsp-output-dir: true` from the root build header or unset "
         "'ZELK_BSP_OUTPUT_DIR' to share the regular '" +
         regularOutDir + "' output directory and daemon/task caches with CLI builds.";
}

}  // namespace zelk::launcher
