// A warm no-op command through the daemon, side by side with the floor: a
// minimal client in plain C calls that opens the same socket, writes the same
// two lines and reads the answer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Process.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/launcher/ZelkServerLauncher.hpp"
#include "zelk/rpc/ZelkRpcEnvelopes.hpp"

namespace fs = std::filesystem;
using zelk::launcher::ZelkServerLauncher;
namespace DaemonRpc = zelk::launcher::DaemonRpc;

namespace {

// Returns the first .jar the recursive walk meets; the walk has no fixed order, so with several
// jars the choice is open. With none it ends the process, because the caller puts the result
// straight onto the java class path and has nothing to fall back on.
fs::path engineJar() {
  for (const auto& entry : fs::recursive_directory_iterator(ZELK_BENCH_BINARY_DIR "/test-repository"))
    if (entry.path().extension() == ".jar") return entry.path();
  std::fprintf(stderr, "no test engine jar; build the tests first\n");
  std::exit(1);
}

// A file that cannot be opened gives an empty string, not an error; for the port file that
// surfaces as an exception from std::stoi.
std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One warm daemon for the whole run, in a folder of its own.
struct Daemon {
  Daemon() {
    // The folder has two levels. The outer one carries the process id, so parallel runs do not
    // collide; it is the workspace root given to the launcher and the folder the destructor
    // removes.
    dir = fs::temp_directory_path() / ("zelk-daemon-bench-" + std::to_string(::getpid())) / "zelk-daemon";
    fs::create_directories(dir);
    launcher = ZelkServerLauncher{
        .env = {{"ZELK_WORKSPACE_ROOT", dir.parent_path().string()}},
        .args = {},
        .launchCallback = [](const fs::path& daemonDir,
                             const zelk::client::lock::Locks&) -> zelk::client::LaunchedServer {
          platform::ProcessSetup processSetup;
          processSetup.command = {"java",
                                  "-Dzelk.server_timeout=600000",
                                  "-cp",
                                  engineJar().string(),
                                  "zelk.daemon.ZelkDaemonMain",
                                  daemonDir.string(),
                                  "regular",
                                  "false"};
          processSetup.input = platform::Redirect::null();
          // Output goes to files in the daemon folder, which keeps it out of the benchmark's own
          // report.
          processSetup.output = platform::Redirect::writeTo(daemonDir / "stdout");
          processSetup.error = platform::Redirect::writeTo(daemonDir / "stderr");
          processSetup.detached = true;
          return zelk::client::OsProcess(platform::Process::start(processSetup));
        },
        .zelkVersion = "0.1.0",
        .jvmOpts = {},
        .zelkRepositories = {},
        .serverInitWaitMillis = 10000,
        .useFileLocks = false,
    };
    runOnce();  // starts the daemon and warms it up
    for (int i = 0; i < 200; ++i) runOnce();
    // The port can be read only once a daemon has started, so this has to follow the runs above.
    port = std::stoi(readFile(dir / "socketPort"));
    using Out = zelk::rpc::ZelkRpcClientToServer<DaemonRpc::ClientToServer>;
    DaemonRpc::Initialize initialize{false, platform::currentPid(), launcher.zelkVersion, "", {}, {}, launcher.env, {},
                                     {}};
    // Both messages are serialized once, here, so the floor measures socket work and no JSON
    // writing. Each ends in a line feed, which closes it as a line of its own.
    lines = zelk::json::write(initialize) + "\n" +
            zelk::json::write(Out::Message{Out::Ask{DaemonRpc::ClientToServer{DaemonRpc::RunCommand{}}}}) + "\n";
  }
  ~Daemon() {
    fs::remove(dir / "processId");  // the daemon exits
    // Leaves the daemon a moment to finish before its folder is deleted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::remove_all(dir.parent_path());
  }
  int runOnce() const {
    return launcher.run(dir, std::nullopt, [](const std::string&) {});
  }

  fs::path dir;
  ZelkServerLauncher launcher;
  int port = 0;
  std::string lines;
};

Daemon& daemon() {
  // Built on the first call and shared by both benchmarks, so whichever runs first starts the
  // daemon; destroyed at normal exit, which runs the cleanup.
  static Daemon instance;
  return instance;
}

// The floor, in plain C calls: connect, write the two lines, read until the
// response line, close.
int minimalClient(int port, const char* lines, size_t length) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) return -1;
  if (write(fd, lines, length) != (ssize_t)length) return -1;
  static const char marker[] = "{\"$type\":\"Response\"";
  char buffer[65536];
  size_t held = 0;
  int found = 0;
  // One byte stays free for the terminating zero that strchr needs. A single line that fills the
  // buffer leaves a read size of 0, so read returns 0 and the loop ends without an answer.
  for (ssize_t n; !found && (n = read(fd, buffer + held, sizeof buffer - held - 1)) > 0;) {
    held += (size_t)n;
    buffer[held] = 0;
    char* line = buffer;
    for (char* end; (end = strchr(line, '\n'));) {
      if (strncmp(line, marker, sizeof marker - 1) == 0) found = 1;
      line = end + 1;
    }
    // Keeps the unfinished last line for the next read. If 9 bytes arrive and the only line feed
    // is the fourth, line points at offset 4, held becomes 5, and those 5 bytes move to the front.
    // The ranges can overlap, hence memmove.
    held = (size_t)(buffer + held - line);
    memmove(buffer, line, held);
  }
  close(fd);
  return found ? 0 : -1;
}

void BM_DaemonRunOfANoOpCommand(benchmark::State& state) {
  // Fetched before the timed loop, so the daemon's start and warm-up are not measured.
  Daemon& d = daemon();
  for (auto _ : state)
    if (d.runOnce() != 0) state.SkipWithError("the command failed");
}
BENCHMARK(BM_DaemonRunOfANoOpCommand)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MinimalCClientFloor(benchmark::State& state) {
  Daemon& d = daemon();
  for (auto _ : state)
    if (minimalClient(d.port, d.lines.data(), d.lines.size()) != 0) state.SkipWithError("no answer");
}
BENCHMARK(BM_MinimalCClientFloor)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
