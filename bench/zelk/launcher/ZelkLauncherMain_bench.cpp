// A no-daemon command with a valid class-path cache, side by side with a bare
// start of the very same java command: the difference is the launcher's own
// time from its start to the spawn of java (and its clean-up after it).
// The JVM's own start varies by more than that difference, so the same pair
// also runs with a `java` that exits at once (the system's `true`, found first
// on the search path), which leaves the launcher's time alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Process.hpp"
#include "platform/System.hpp"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Workspace {
  fs::path root;
  platform::Environment env;

  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "zelk-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    std::ofstream(root / "build.zelk") << "//| zelk-jvm-version: system\n";
    env = platform::environment();
    env["COURSIER_REPOSITORIES"] = "file://" + std::string(ZELK_BENCH_BINARY_DIR) + "/test-repository";
    env["COURSIER_CACHE"] = std::string(ZELK_BENCH_BINARY_DIR) + "/bench-coursier-cache";
    env["PWD"] = root.string();
  }
  ~Workspace() { fs::remove_all(root); }

  int run(const std::vector<std::string>& command, const fs::path& directory) const {
    platform::ProcessSetup processSetup;
    processSetup.command = command;
    processSetup.directory = directory;
    processSetup.environment = env;
    processSetup.inheritEnvironment = false;
    processSetup.output = platform::Redirect::null();
    return platform::Process::start(processSetup).waitFor();
  }

  // The java command that the launcher starts, as the engine sees it; the
  // first run also fills the class-path cache.
  std::vector<std::string> engineCommand() const {
    fs::path out = root / "engine-command";
    run({ZELK_LAUNCHER_PATH, "--no-daemon", "outfile:" + out.string(), "cmdline"}, root);
    std::vector<std::string> command;
    std::stringstream lines(readText(out));
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("cmdline: ")) command.push_back(line.substr(9));
    return command;
  }
};

void NoDaemonCommandThroughTheLauncher(benchmark::State& state) {
  Workspace ws;
  ws.engineCommand();
  for (auto _ : state) benchmark::DoNotOptimize(ws.run({ZELK_LAUNCHER_PATH, "--no-daemon", "exit:0"}, ws.root));
}
BENCHMARK(NoDaemonCommandThroughTheLauncher)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void SameJavaCommandStartedBare(benchmark::State& state) {
  Workspace ws;
  std::vector<std::string> command = ws.engineCommand();
  if (command.empty()) {
    state.SkipWithError("the launcher did not run the engine");
    return;
  }
  // The same JVM options, class path and main class, then the run arguments
  // of a folder that exists and the same task.
  auto main = std::find(command.begin(), command.end(), "zelk.daemon.ZelkNoDaemonMain");
  std::vector<std::string> bare(command.begin(), main + 1);
  fs::create_directories(ws.root / "bare/sandbox");
  bare.insert(bare.end(), {(ws.root / "bare").string(), "regular", "false", "exit:0"});
  for (auto _ : state) benchmark::DoNotOptimize(ws.run(bare, ws.root / "bare/sandbox"));
}
BENCHMARK(SameJavaCommandStartedBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A folder holding `java` as a link to the system's `true`, put first on the
// search path of the workspace's runs.
struct StubJava {
  fs::path dir;
  explicit StubJava(Workspace& ws) : dir(ws.root / "stub-java") {
    fs::create_directories(dir);
    fs::create_symlink("/bin/true", dir / "java");
    ws.env["PATH"] = dir.string() + ":" + ws.env["PATH"];
  }
};

void NoDaemonCommandWithAStubJava(benchmark::State& state) {
  Workspace ws;
  ws.engineCommand();
  StubJava stub(ws);
  for (auto _ : state) benchmark::DoNotOptimize(ws.run({ZELK_LAUNCHER_PATH, "--no-daemon", "exit:0"}, ws.root));
}
BENCHMARK(NoDaemonCommandWithAStubJava)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void SameStubJavaCommandStartedBare(benchmark::State& state) {
  Workspace ws;
  std::vector<std::string> command = ws.engineCommand();
  StubJava stub(ws);
  command.at(0) = (stub.dir / "java").string();  // the search path of this process is not the stub's
  fs::create_directories(ws.root / "bare/sandbox");
  for (auto _ : state) benchmark::DoNotOptimize(ws.run(command, ws.root / "bare/sandbox"));
}
BENCHMARK(SameStubJavaCommandStartedBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
