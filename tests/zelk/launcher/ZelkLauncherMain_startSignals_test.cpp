// End-to-end runs of the zelk executable started the ways shells and
// supervisors start it: with signals ignored (nohup, `trap ''`, a script's
// background job) or with SIGCHLD ignored. Its children start with what the
// launcher was given, and exit codes still come back.
#include <signal.h>

#include <gtest/gtest.h>

#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using testing::Workspace;
using testing::ZelkRun;

// A way to start a program: the command that goes before it.
struct Start {
  std::string what;
  std::vector<std::string> prefix;
};

const std::vector<Start>& starts() {
  static const std::vector<Start> all = {
      {"plainly", {}},
      {"under nohup", {"nohup"}},
      {"under trap '' INT QUIT", {"/bin/sh", "-c", "trap '' INT QUIT; exec \"$0\" \"$@\""}},
      {"as a background job of sh -c", {"/bin/sh", "-c", "\"$0\" \"$@\" & wait $!"}},
      {"with SIGCHLD and SIGPIPE ignored", {"perl", "-e", "$SIG{CHLD} = $SIG{PIPE} = 'IGNORE'; exec @ARGV or die"}},
  };
  return all;
}

platform::ProcessSetup startedAs(const Start& start, platform::ProcessSetup processSetup) {
  processSetup.command.insert(processSetup.command.begin(), start.prefix.begin(), start.prefix.end());
  return processSetup;
}

unsigned long long bit(int signal) { return 1ULL << (signal - 1); }

unsigned long long maskOf(const std::string& hex) {
  try {
    return std::stoull(hex, nullptr, 16);
  } catch (const std::exception&) {
    ADD_FAILURE() << "not a signal mask: " << hex;
    return ~0ULL;
  }
}

// The ignored set that a program started this way has of itself: what exec
// keeps, and what the launcher's children should get.
unsigned long long ignoredByAProgramStarted(const Start& start, const Workspace& ws) {
  platform::ProcessSetup grep = ws.launcherSetup({});
  grep.command = {"grep", "SigIgn", "/proc/self/status"};
  ZelkRun ran = ws.runSetup(startedAs(start, grep), "");
  return maskOf(testing::linesStartingWith(ran.out, "SigIgn:").at(0));
}

TEST(ZelkLauncherMainStartSignals, ChildrenOnBothRoadsStartWithTheSignalsTheLauncherWasStartedWith) {
  for (const Start& start : starts()) {
    Workspace ws;
    unsigned long long expected = ignoredByAProgramStarted(start, ws);

    // The engine's JVM takes SIGQUIT and SIGPIPE for itself whatever it gets.
    ZelkRun noDaemon = ws.runSetup(startedAs(start, ws.launcherSetup({"--no-daemon", "sigign", "exit:3"})), "");
    EXPECT_EQ(noDaemon.code, 3) << start.what << ": " << noDaemon.err;
    EXPECT_EQ(maskOf(noDaemon.first("sigign")), expected & ~(bit(SIGQUIT) | bit(SIGPIPE))) << start.what;

    ZelkRun daemon = ws.runSetup(startedAs(start, ws.launcherSetup({"subprocess:grep,SigIgn,/proc/self/status",
                                                                    "subprocess:/bin/sh,-c,exit 5", "exit:4"})),
                                 "");
    EXPECT_EQ(daemon.code, 4) << start.what << ": " << daemon.err;
    std::vector<std::string> ignored = testing::linesStartingWith(daemon.out, "SigIgn:");
    ASSERT_EQ(ignored.size(), 1u) << start.what << ": " << daemon.out << daemon.err;
    EXPECT_EQ(maskOf(ignored[0]), expected) << start.what;
    EXPECT_EQ(daemon.printed("subprocess exit"), (std::vector<std::string>{"0", "5"})) << start.what;
  }
}

}  // namespace
}  // namespace zelk::launcher
