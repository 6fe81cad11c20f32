// End-to-end runs of the zelk executable that are stopped by a signal. Without
// a daemon, the launcher outlives the signal, the engine gets it, and the run
// folder with the secret properties goes; through the daemon, the launcher
// ends and so does the subprocess it runs, with all of its descendants.
#include <signal.h>

#include <gtest/gtest.h>

#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using testing::Workspace;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A workspace whose proxy settings hold a password, which a no-daemon run
// keeps in its run folder's argument file while the engine runs.
void addProxyPassword(const Workspace& ws) {
  fs::create_directories(ws.home() / ".m2");
  std::ofstream(ws.home() / ".m2/settings.xml")
      << "<settings><proxies><proxy><protocol>http</protocol><host>proxy.invalid</host><port>3128</port>"
         "<username>me</username><password>hunter2</password></proxy></proxies></settings>";
}

template <typename Condition>
bool within(std::chrono::milliseconds limit, Condition condition) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

std::vector<fs::path> secretFiles(const Workspace& ws) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(ws / "out/zelk-no-daemon", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->path().filename() == "user-properties.args") found.push_back(it->path());
  return found;
}

struct SignalCase {
  std::string what;
  std::vector<int> signals;  // sent one after the other
  bool toGroup;              // to the launcher's process group, as the terminal sends them
  int code;
  std::string printed = {};  // by the engine once it has the signals
};

TEST(ZelkLauncherMainSignals, AStoppedNoDaemonRunEndsWithTheEnginesStatusAndLeavesNoRunFolder) {
  for (const SignalCase& c : std::vector<SignalCase>{
           {"SIGINT from the terminal", {SIGINT}, true, 130},
           {"SIGQUIT from the terminal, then SIGTERM", {SIGQUIT, SIGTERM}, true, 143},
           {"SIGTERM", {SIGTERM}, false, 143},
           {"SIGHUP", {SIGHUP}, false, 129},
           {"SIGINT sent to the launcher", {SIGINT}, false, 130},
           // The JVM answers SIGQUIT with a thread dump and runs on.
           {"SIGQUIT sent to the launcher, then SIGTERM", {SIGQUIT, SIGTERM}, false, 143, "Full thread dump"},
       }) {
    Workspace ws;
    addProxyPassword(ws);
    fs::path io = ws.home() / "io";
    fs::create_directories(io);
    platform::ProcessSetup processSetup = ws.launcherSetup({"--no-daemon", "pid", "sleep:60000"});
    processSetup.detached = true;  // a process group of its own, as a shell's foreground job
    processSetup.output = platform::Redirect::writeTo(io / "stdout");
    processSetup.error = platform::Redirect::writeTo(io / "stderr");
    platform::Process launcher = platform::Process::start(processSetup);
    int engine = 0;
    ASSERT_TRUE(
        within(60s, [&] { return std::sscanf(testing::readText(io / "stdout").c_str(), "pid: %d", &engine) == 1; }))
        << c.what << ": the engine did not start: " << testing::readText(io / "stderr");
    ASSERT_EQ(secretFiles(ws).size(), 1u) << c.what;

    for (int signal : c.signals) {
      ::kill(c.toGroup ? -launcher.pid() : launcher.pid(), signal);
      std::this_thread::sleep_for(300ms);
      if (signal != c.signals.back()) {
        EXPECT_TRUE(launcher.isAlive()) << c.what;
      }
    }
    std::optional<int> code = launcher.waitFor(30s);
    if (!code) {
      ::kill(-launcher.pid(), SIGKILL);
      FAIL() << c.what << ": zelk did not end";
    }
    EXPECT_EQ(*code, c.code) << c.what << ": " << testing::readText(io / "stderr");
    EXPECT_NE(testing::readText(io / "stdout").find(c.printed), std::string::npos) << c.what;
    if (!within(5s, [&] { return !platform::isProcessAlive(engine); })) {
      ::kill(engine, SIGKILL);
      ADD_FAILURE() << c.what << ": the engine outlived the launcher";
    }
    EXPECT_TRUE(secretFiles(ws).empty()) << c.what;
    EXPECT_TRUE(fs::is_empty(ws / "out/zelk-no-daemon")) << c.what;
  }
}

// A process and all of its descendants, as /proc shows them now.
std::vector<int> treeOf(int pid) {
  std::vector<int> tree = {pid};
  for (size_t at = 0; at < tree.size(); ++at)
    for (int child : platform::childProcesses(tree[at])) tree.push_back(child);
  return tree;
}

TEST(ZelkLauncherMainSignals, ASignalToTheLauncherStopsTheDaemonsSubprocessWithItsDescendants) {
  struct Case {
    std::string what;
    std::vector<int> signals;  // sent 50 ms apart
    std::string before;        // of the subprocess's script
  };
  // A tree that ignores SIGTERM takes 100 ms a process to stop: a second
  // signal comes while the stop of the first is still at work.
  const Case cases[] = {
      {"SIGTERM", {SIGTERM}, ""},
      {"SIGINT", {SIGINT}, ""},
      {"SIGHUP", {SIGHUP}, ""},
      {"SIGQUIT", {SIGQUIT}, ""},
      {"SIGTERM, then SIGINT during the stop", {SIGTERM, SIGINT}, "trap '' TERM; "},
      {"SIGHUP, then SIGTERM during the stop", {SIGHUP, SIGTERM}, "trap '' TERM HUP; "},
  };
  Workspace ws;
  for (const Case& c : cases) {
    fs::path io = ws.home() / ("io-" + std::to_string(&c - cases));
    fs::create_directories(io);
    // The shell, a shell it waits for, and the sleep that one waits for.
    std::string script = c.before + "echo $$ > " + (io / "shell").string() + "; /bin/sh -c 'sleep 43; :'; :";
    platform::ProcessSetup processSetup = ws.launcherSetup({"subprocess:/bin/sh,-c," + script, "print:after"});
    processSetup.detached = true;
    processSetup.output = platform::Redirect::writeTo(io / "stdout");
    processSetup.error = platform::Redirect::writeTo(io / "stderr");
    platform::Process launcher = platform::Process::start(processSetup);
    std::vector<int> tree;
    bool started = within(60s, [&] {
      int shell = std::atoi(testing::readText(io / "shell").c_str());
      if (shell > 0) tree = treeOf(shell);
      return tree.size() == 3;
    });
    if (!started) ::kill(launcher.pid(), SIGKILL);
    ASSERT_TRUE(started) << c.what << ": " << testing::readText(io / "stderr");

    for (int signal : c.signals) {
      ::kill(launcher.pid(), signal);
      std::this_thread::sleep_for(50ms);
    }
    std::optional<int> code = launcher.waitFor(30s);
    if (!code) launcher.kill();
    std::vector<std::optional<int>> codes;  // the launcher ends by one of them
    for (int signal : c.signals) codes.push_back(128 + signal);
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << c.what << ": " << code.value_or(-1);
    for (int pid : tree)
      if (!within(5s, [&] { return !platform::isProcessAlive(pid); })) {
        ::kill(pid, SIGKILL);
        ADD_FAILURE() << c.what << ": process " << pid << " of the subprocess outlived the launcher";
      }
  }
}

}  // namespace
}  // namespace zelk::launcher
