// Whole processes, as a user waits for them, each side by side with its floor
// in alternating rounds (the machine is shared and noisy, so both sides of a
// pair see the same noise):
// - warm: `zelk exit:0` through a warm daemon of the test engine, against
//   floor_client, which reads socketPort, connects, writes the same two lines
//   and waits for the Response, and against parts_client, which does with
//   that exchange every file step of a warm command (whole and by groups);
// - header: the warm no-op command in a workspace whose build header has
//   1 000 lines, against the same command with a header of one line, less
//   the two daemons' own difference;
// - env: the same with 1 MiB more environment (1 024 variables of 1 KiB), the
//   floor sending the same Initialize line; with the peak memory of both;
// - classpath: `zelk exit:0` with a class-path cache file of 1 000 entries
//   against the same with the engine's one entry; the difference less what
//   the stats of those entries cost a process (stat_files);
// - relay: `zelk bigprint:200` into /dev/null and into a pipe that the bench
//   drains, against floor_client copying the daemon's raw bytes there; with
//   the launcher's peak memory;
// - no-daemon: `zelk --no-daemon exit:0` with the class-path and java-home
//   caches valid and a `java` that exits at once, against that `java` started
//   bare with the very arguments and environment the launcher gave it.
//
//   whole_process_bench [rounds] [warm] [header] [env] [classpath] [relay] [no-daemon]
//
// runs the pairs named (all when none is), `rounds` times each (default 200;
// the relay rounds / 20). Peak memory is measured through peak_memory, apart
// from the timed rounds. ZELK_BENCH_LAUNCHER names another launcher
// executable to measure (an older build, say) in place of build/zelk; the
// launcher and the clients are measured as copies in the bench's folder;
// ZELK_BENCH_KEEP=1 leaves the workspaces behind (the daemon stopped) for
// callgrind, perf stat and strace runs of single commands.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json/Codec.hpp"
#include "zelk/client/Versions.hpp"
#include "zelk/launcher/CoursierCacheFiles.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/rpc/ZelkRpcEnvelopes.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "whole_process_bench: %s\n", message.c_str());
  std::exit(1);
}

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

struct Run {
  double millis = 0;
  int code = -1;
};

// Where a started process's standard output goes: a file (/dev/null by
// default), or a pipe that the bench drains as fast as it can.
struct Output {
  fs::path file = "/dev/null";
  bool pipe = false;
  static Output intoPipe() { return {"", true}; }
};

// Reads the pipe to its end.
void drain(int fd) {
  static char buffer[1 << 16];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

// Starts `args` in `directory` with `env`, standard streams on /dev/null (or
// the output on `output`), and waits; the time is from just before the spawn
// to just after the wait (and the drain of a pipe).
Run run(const Args& args, const fs::path& directory, const Args& env, const Output& output = {}) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  if (output.pipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) fail("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output.pipe)
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, output.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  Run result;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) fail("cannot start " + args[0]);
  if (output.pipe) {
    ::close(pipeEnds[1]);
    drain(pipeEnds[0]);
    ::close(pipeEnds[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

struct Stats {
  double median, p10, p90;
};

Stats stats(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  auto at = [&](double q) { return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)]; };
  return {at(0.5), at(0.1), at(0.9)};
}

void printPair(const char* title, const char* name, const std::vector<double>& ours, const char* floorName,
               const std::vector<double>& floor) {
  Stats a = stats(ours), b = stats(floor);
  std::printf("%s (%zu rounds)\n", title, ours.size());
  std::printf("  %-22s median %8.3f ms   p10..p90 %8.3f .. %8.3f ms\n", name, a.median, a.p10, a.p90);
  std::printf("  %-22s median %8.3f ms   p10..p90 %8.3f .. %8.3f ms\n", floorName, b.median, b.p10, b.p90);
  std::printf("  ratio %.2f, difference %.3f ms\n\n", a.median / b.median, a.median - b.median);
}

fs::path benchFolder() { return fs::temp_directory_path() / ("zelk-process-bench-" + std::to_string(::getpid())); }

// A copy of an executable to measure, as an installation would place it:
// the file as the linker leaves it runs some 0.1 ms slower a command than a
// copy of it on the same disk (the page cache holds it differently).
std::string installed(const fs::path& executable) {
  fs::path copy = benchFolder() / "bin" / executable.filename();
  fs::create_directories(copy.parent_path());
  fs::copy_file(executable, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

const std::string& launcherPath() {
  static const std::string path = [] {
    const char* other = std::getenv("ZELK_BENCH_LAUNCHER");
    return installed(other && *other ? other : ZELK_LAUNCHER_PATH);
  }();
  return path;
}
const std::string& floorClientPath() {
  static const std::string path = installed(ZELK_FLOOR_CLIENT_PATH);
  return path;
}
const std::string& partsClientPath() {
  static const std::string path = installed(ZELK_PARTS_CLIENT_PATH);
  return path;
}

// The test engine's JDK, under an id of its major version.
constexpr const char* kJvmId = "temurin:17";

// A workspace in a fresh folder, with the resolver pointed at the test engine
// and a JVM home given through a valid java-home cache file.
struct Workspace {
  fs::path root;
  Args env;

  // `extraHeader` is more of the build header, each line without its "//| ".
  Workspace(const std::string& name, const fs::path& jvmHome, const Args& extraHeader = {}) {
    root = benchFolder() / name;
    fs::create_directories(root / "out/zelk-daemon/cache");
    std::string header = "//| zelk-jvm-version: " + std::string(kJvmId) + "\n";
    for (const std::string& line : extraHeader) header += "//| " + line + "\n";
    writeText(root / "build.zelk", header + "\n// a bench workspace\n");
    fs::create_directories(root / "jvm");
    fs::create_symlink(jvmHome, root / "jvm/home");
    std::string key =
        zelk::launcher::javaHomeKey(kJvmId, zelk::client::Versions::coursierJvmIndexVersion().value_or(""), {});
    writeText(root / "out/zelk-daemon/cache/java-home",
              nlohmann::json::array({key, (root / "jvm/home").string()}).dump());
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (!entry.starts_with("PWD=") && !entry.starts_with("COURSIER_") && !entry.starts_with("ZELK_"))
        env.push_back(entry);
    }
    env.push_back("PWD=" + root.string());
    env.push_back("COURSIER_REPOSITORIES=file://" ZELK_BENCH_BINARY_DIR "/test-repository");
    env.push_back("COURSIER_CACHE=" ZELK_BENCH_BINARY_DIR "/bench-coursier-cache");
  }

  static Args zelkCommand(Args args) {
    args.insert(args.begin(), launcherPath());
    return args;
  }
  Run zelk(const Args& args, const Output& output = {}) const { return run(zelkCommand(args), root, env, output); }
  fs::path daemonDir() const { return root / "out/zelk-daemon"; }
  void stopDaemon() const {
    fs::remove(daemonDir() / "processId");
    for (int i = 0; i < 100 && !readText(daemonDir() / "daemonLock").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

// The two lines the launcher sends for `args`: its own Initialize line as the
// engine received it, with the arguments replaced, then the RunCommand ask.
std::string linesFor(const Workspace& ws, const Args& args) {
  fs::path out = ws.root / "init.txt";
  if (ws.zelk({"init"}, {out}).code != 0) fail("the launcher could not run `init`");
  std::string text = readText(out);
  if (!text.starts_with("init: ")) fail("no Initialize line from the engine");
  auto initialize = nlohmann::ordered_json::parse(text.substr(6, text.find('\n') - 6));
  initialize["args"] = args;
  using Out = zelk::rpc::ZelkRpcClientToServer<zelk::launcher::DaemonRpc::ClientToServer>;
  namespace DaemonRpc = zelk::launcher::DaemonRpc;
  return initialize.dump() + "\n" +
         zelk::json::write(Out::Message{Out::Ask{DaemonRpc::ClientToServer{DaemonRpc::RunCommand{}}}}) + "\n";
}

Args floorCommand(const Workspace& ws, const fs::path& lines, bool copy) {
  Args args{floorClientPath(), ws.daemonDir().string(), lines.string()};
  if (copy) args.push_back("copy");
  return args;
}

Run floorClient(const Workspace& ws, const fs::path& lines, bool copy, const Output& output = {}) {
  return run(floorCommand(ws, lines, copy), ws.root, ws.env, output);
}

// The median peak memory of 5 runs of `command` in the workspace, in MiB,
// through peak_memory: the bench's own memory would count for a process it
// started itself.
double peakMiB(const Workspace& ws, Args command, const Output& output = {}) {
  fs::path report = ws.root / "peak-memory";
  command.insert(command.begin(), {ZELK_PEAK_MEMORY_PATH, report.string()});
  std::vector<double> peaks;
  for (int i = 0; i < 5; ++i) {
    if (run(command, ws.root, ws.env, output).code != 0) fail("a run for its peak memory failed");
    peaks.push_back(std::stod(readText(report)) / 1024);
  }
  return stats(peaks).median;
}

// Runs `a` and `b` in alternating order, `rounds` times each.
template <typename A, typename B>
void alternate(int rounds, std::vector<Run>& as, std::vector<Run>& bs, A a, B b) {
  for (int i = 0; i < rounds; ++i) {
    if (i % 2) {
      as.push_back(a());
      bs.push_back(b());
    } else {
      bs.push_back(b());
      as.push_back(a());
    }
  }
}

std::vector<double> millis(const std::vector<Run>& runs) {
  std::vector<double> values;
  for (const Run& r : runs) values.push_back(r.millis);
  return values;
}

void printPair(const char* title, const char* name, const std::vector<Run>& ours, const char* floorName,
               const std::vector<Run>& floor) {
  printPair(title, name, millis(ours), floorName, millis(floor));
}

// One side of a comparison of several: its name and how to run it once.
struct Side {
  std::string name;
  std::function<Run()> run;
  std::vector<double> millis;
};

// Runs the sides `rounds` times each, every round in an order turned by one
// from the last, so that each side follows each other equally often.
void rotate(int rounds, std::vector<Side>& sides) {
  for (int i = 0; i < rounds; ++i)
    for (size_t k = 0; k < sides.size(); ++k) {
      Side& side = sides[(k + static_cast<size_t>(i)) % sides.size()];
      Run r = side.run();
      if (r.code != 0) fail(side.name + " failed");
      side.millis.push_back(r.millis);
    }
}

void warmUp(std::vector<Side>& sides, int times) {
  for (auto& side : sides)
    for (int i = 0; i < times; ++i)
      if (side.run().code != 0) fail(side.name + " failed in the warm-up");
}

// The warm no-op command against its two floors: floor_client (the exchange
// alone) and parts_client (the exchange with every file step that a warm
// command must do), and parts_client with one group of steps only, which
// tells what each group costs over the exchange.
void warmDaemon(int rounds, const Workspace& ws) {
  for (int i = 0; i < 100; ++i)
    if (ws.zelk({"exit:0"}).code != 0) fail("a warm-up run through the daemon failed");
  fs::path lines = ws.root / "lines-noop";
  writeText(lines, linesFor(ws, {"exit:0"}));
  auto parts = [&](const std::string& steps) {
    return [&ws, lines, steps] { return run({partsClientPath(), lines.string(), steps}, ws.root, ws.env); };
  };
  std::vector<Side> sides{{"zelk exit:0", [&] { return ws.zelk({"exit:0"}); }, {}},
                          {"floor_client", [&] { return floorClient(ws, lines, false); }, {}},
                          {"parts_client all", parts("all"), {}},
                          {"parts: discovery, locks", parts("lock,fingerprint,probe,pid"), {}},
                          {"parts: other steps", parts("proxy,aliases,classpath,config,sandbox,log"), {}}};
  warmUp(sides, 20);
  rotate(rounds, sides);
  std::printf("warm daemon, no-op command (%d rounds)\n", rounds);
  std::vector<Stats> s;
  for (auto& side : sides) s.push_back(stats(side.millis));
  for (size_t i = 0; i < sides.size(); ++i)
    std::printf("  %-24s median %8.3f ms   p10..p90 %8.3f .. %8.3f ms   %+7.3f ms over the floor\n",
                sides[i].name.c_str(), s[i].median, s[i].p10, s[i].p90, s[i].median - s[1].median);
  std::printf("  zelk / floor_client %.2f, zelk / parts_client %.2f (difference %.3f ms)\n\n",
              s[0].median / s[1].median, s[0].median / s[2].median, s[0].median - s[2].median);
}

// A header of 1 000 lines: a few keys that each list 100 dependencies.
Args longHeader() {
  Args lines;
  for (int i = 0; lines.size() + 1 < 1000; ++i) {
    if (i % 100 == 0) lines.push_back("deps" + std::to_string(i) + ":");
    lines.push_back("  - com.example.group" + std::to_string(i) + ":artifact-" + std::to_string(i) + ":1." +
                    std::to_string(i) + ".0");
  }
  lines.resize(999);
  return lines;
}

// The warm no-op command in a workspace whose build header has 1 000 lines,
// against the same command in one whose header is a single line. Each
// workspace has a daemon of its own, and two daemons answer at speeds of
// their own (the one that served more commands is further warmed up), so
// floor_client runs against each as well: the header's cost is the
// difference of the launchers less the difference of the floors.
void longHeaderPair(int rounds, const Workspace& plain) {
  Workspace ws("long-header", ZELK_BENCH_JDK, longHeader());
  if (ws.zelk({"exit:0"}).code != 0) fail("the first run with the long header failed");
  fs::path longLines = ws.root / "lines-noop", plainLines = plain.root / "lines-noop";
  writeText(longLines, linesFor(ws, {"exit:0"}));
  writeText(plainLines, linesFor(plain, {"exit:0"}));
  std::vector<Side> sides{{"zelk, 1 000-line header", [&] { return ws.zelk({"exit:0"}); }, {}},
                          {"zelk, 1-line header", [&] { return plain.zelk({"exit:0"}); }, {}},
                          {"floor_client, the first", [&] { return floorClient(ws, longLines, false); }, {}},
                          {"floor_client, the other", [&] { return floorClient(plain, plainLines, false); }, {}}};
  warmUp(sides, 200);
  rotate(rounds, sides);
  std::printf("warm no-op command with a build header of 1 000 lines (%d rounds)\n", rounds);
  std::vector<Stats> s;
  for (auto& side : sides) {
    s.push_back(stats(side.millis));
    std::printf("  %-24s median %8.3f ms   p10..p90 %8.3f .. %8.3f ms\n", side.name.c_str(), s.back().median,
                s.back().p10, s.back().p90);
  }
  double launchers = s[0].median - s[1].median, floors = s[2].median - s[3].median;
  std::printf("  launchers %+.3f ms, floors %+.3f ms: the header costs %.3f ms\n\n", launchers, floors,
              launchers - floors);
  ws.stopDaemon();
}

// The warm no-op with 1 MiB more environment, in 1 024 variables of 1 KiB,
// against the floor sending the same Initialize line from the same
// environment; with the peak memory of both.
void largeEnvironment(int rounds, const Workspace& ws) {
  Workspace large = ws;
  for (int i = 0; i < 1024; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BENCH_FILL_%04d=", i);
    large.env.push_back(name + std::string(1024 - std::strlen(name), 'a' + i % 26));
  }
  fs::path lines = ws.root / "lines-large-env";
  writeText(lines, linesFor(large, {"exit:0"}));
  for (int i = 0; i < 20; ++i)
    if (large.zelk({"exit:0"}).code != 0 || floorClient(large, lines, false).code != 0)
      fail("a warm-up run with the large environment failed");
  std::vector<Run> ours, floor;
  alternate(
      rounds, ours, floor, [&] { return large.zelk({"exit:0"}); }, [&] { return floorClient(large, lines, false); });
  printPair("warm daemon, no-op command, 1 MiB more environment", "zelk exit:0", ours, "floor_client", floor);
  std::printf("  peak memory %.1f MiB against %.1f MiB (floor_client), %.1f MiB (zelk, the bench's environment)\n\n",
              peakMiB(large, Workspace::zelkCommand({"exit:0"})), peakMiB(large, floorCommand(large, lines, false)),
              peakMiB(ws, Workspace::zelkCommand({"exit:0"})));
}

// The paths of `count` empty jars under `folder`, laid out as a cache of
// downloaded jars: a daemon started again on the class path starts as well.
// The names are short enough for the whole class path to stay one argument
// of a command line (128 KiB at most).
std::vector<fs::path> jarFiles(const fs::path& folder, int count) {
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    std::string group = "g" + std::to_string(i / 20), artifact = "a-" + std::to_string(i);
    std::string version = "1." + std::to_string(i % 17) + ".0";
    fs::path dir = folder / "m2/org/example" / group / artifact / version;
    fs::create_directories(dir);
    files.push_back(dir / (artifact + "-" + version + ".jar"));
    writeText(files.back(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));  // an empty archive
  }
  return files;
}

// The warm no-op in a workspace whose class-path cache file holds 1 000
// entries (the engine's, then empty jars) against the same in `plain`,
// whose class path is the engine's alone; then stat_files checking the same
// 1 000 files against it checking the one, both in processes of their own:
// the first difference less the second is what the launcher spends beyond
// the stats.
void longClassPath(int rounds, const Workspace& plain) {
  Workspace ws("classpath", ZELK_BENCH_JDK);
  if (ws.zelk({"exit:0"}).code != 0) fail("the first run through the class-path daemon failed");
  fs::path cacheFile = ws.daemonDir() / "cache/zelk-daemon-classpath";
  auto stored = nlohmann::json::parse(readText(cacheFile));
  std::vector<fs::path> files = stored.at(1).get<std::vector<fs::path>>();
  for (const fs::path& extra : jarFiles(ws.root / "jars", 1000 - static_cast<int>(files.size())))
    files.push_back(extra);
  stored[1] = files;
  writeText(cacheFile, stored.dump());
  std::string text = readText(cacheFile), all;
  for (const fs::path& file : files) all += file.string() + "\n";
  writeText(ws.root / "files-all", all);
  writeText(ws.root / "files-one", files.front().string() + "\n");
  for (int i = 0; i < 100; ++i)
    if (ws.zelk({"exit:0"}).code != 0 || plain.zelk({"exit:0"}).code != 0) fail("a warm-up run failed");
  if (readText(cacheFile) != text) fail("the launcher did not take the long class path from its cache file");
  std::vector<Run> ours, floor, stats1000, stats1;
  alternate(
      rounds, ours, floor, [&] { return ws.zelk({"exit:0"}); }, [&] { return plain.zelk({"exit:0"}); });
  alternate(
      rounds, stats1000, stats1,
      [&] {
        return run({ZELK_STAT_FILES_PATH, "files-all"}, ws.root, ws.env);
      },
      [&] {
        return run({ZELK_STAT_FILES_PATH, "files-one"}, ws.root, ws.env);
      });
  printPair("warm daemon, no-op command, class path of 1 000 entries", "zelk, 1 000 entries", ours, "zelk, 1 entry",
            floor);
  printPair("the stats alone", "stat_files, 1 000", stats1000, "stat_files, 1", stats1);
  auto median = [](const std::vector<Run>& runs) { return stats(millis(runs)).median; };
  std::printf("  beyond the stats: %.3f ms\n\n", median(ours) - median(floor) - (median(stats1000) - median(stats1)));
  ws.stopDaemon();
}

// 200 MiB of console output into /dev/null and into a pipe that the bench
// drains, against floor_client copying the daemon's raw bytes there.
void relay(int rounds, const Workspace& ws) {
  const int megabytes = 200;
  Args args{"bigprint:" + std::to_string(megabytes)};
  fs::path lines = ws.root / "lines-relay";
  writeText(lines, linesFor(ws, args));
  for (bool pipe : {false, true}) {
    Output output = pipe ? Output::intoPipe() : Output{};
    std::vector<Run> ours, floor;
    alternate(
        rounds, ours, floor, [&] { return ws.zelk(args, output); },
        [&] { return floorClient(ws, lines, true, output); });
    std::string title = "relay of 200 MiB of console output into " + std::string(pipe ? "a pipe" : "/dev/null");
    printPair(title.c_str(), "zelk bigprint:200", ours, "floor_client copy", floor);
    double a = stats(millis(ours)).median, b = stats(millis(floor)).median;
    std::printf("  throughput %.0f MiB/s against %.0f MiB/s raw: %.1f %%; launcher peak memory %.1f MiB\n\n",
                megabytes * 1000 / a, megabytes * 1000 / b, 100 * b / a,
                peakMiB(ws, Workspace::zelkCommand(args), output));
  }
}

void noDaemon(int rounds) {
  fs::path stub = benchFolder() / "stub-jvm";
  fs::create_directories(stub / "bin");
  Workspace ws("no-daemon", stub);
  // First a `java` that records what it was given, then one that exits at once.
  fs::path argvFile = ws.root / "java-argv", envFile = ws.root / "java-env";
  writeText(stub / "bin/java", "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + argvFile.string() + "'\nenv -0 > '" +
                                   envFile.string() + "'\n");
  fs::permissions(stub / "bin/java", fs::perms::owner_all);
  if (ws.zelk({"--no-daemon", "exit:0"}).code != 0) fail("the no-daemon run with the recording java failed");
  auto split = [](const std::string& text) {
    Args items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, '\0');) items.push_back(item);
    return items;
  };
  Args bare = split(readText(argvFile)), bareEnv = split(readText(envFile));
  if (bare.empty()) fail("the launcher did not start java");
  fs::remove(stub / "bin/java");
  fs::create_symlink(fs::canonical("/bin/true"), stub / "bin/java");
  fs::create_directories(ws.root / "bare");
  std::vector<Run> ours, floor;
  alternate(
      rounds, ours, floor,
      [&] {
        return ws.zelk({"--no-daemon", "exit:0"});
      },
      [&] { return run(bare, ws.root / "bare", bareEnv); });
  printPair("no-daemon command, caches valid, java exits at once", "zelk --no-daemon exit:0", ours,
            "the same java bare", floor);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  if (rounds < 2) fail("give at least 2 rounds");
  std::vector<std::string> pairs(argv + std::min(argc, 2), argv + argc);
  auto wanted = [&](const char* pair) {
    return pairs.empty() || std::find(pairs.begin(), pairs.end(), pair) != pairs.end();
  };
  fs::path base = benchFolder();
  if (wanted("warm") || wanted("header") || wanted("env") || wanted("classpath") || wanted("relay")) {
    Workspace ws("daemon", ZELK_BENCH_JDK);
    if (ws.zelk({"exit:0"}).code != 0) fail("the first run through the daemon failed");
    if (wanted("warm")) warmDaemon(rounds, ws);
    if (wanted("header")) longHeaderPair(rounds, ws);
    if (wanted("env")) largeEnvironment(rounds, ws);
    if (wanted("classpath")) longClassPath(rounds, ws);
    if (wanted("relay")) relay(std::max(3, rounds / 20), ws);
    ws.stopDaemon();
  }
  if (wanted("no-daemon")) noDaemon(rounds);
  const char* keep = std::getenv("ZELK_BENCH_KEEP");
  if (keep && std::string(keep) == "1")
    std::printf("workspaces left in %s\n", base.c_str());
  else
    fs::remove_all(base);
  return 0;
}
