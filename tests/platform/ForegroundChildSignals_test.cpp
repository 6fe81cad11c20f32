#include "platform/ForegroundChildSignals.hpp"

#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace platform {
namespace {

Process shell(const std::string& script) {
  ProcessSetup processSetup;
  processSetup.command = {"/bin/sh", "-c", script};
  return Process::start(processSetup);
}

void (*handlerOf(int signal))(int) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

// Signals sent to this process: the guard keeps it alive and the child gets
// what is meant for it, also when the signal came before the child started.
TEST(ForegroundChildSignals, SignalsThatCameEarlyReachTheChildOnceItIsWaitedFor) {
  struct Case {
    int signal;
    int code;
  };
  for (Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}}) {
    {
      ForegroundChildSignals signals;
      ::raise(c.signal);
      Process child = shell("exec sleep 30");
      EXPECT_EQ(signals.waitFor(child), c.code) << c.signal;
    }
    EXPECT_EQ(handlerOf(c.signal), SIG_DFL) << c.signal;
  }
}

TEST(ForegroundChildSignals, TheTerminalsSignalsAreNotPassedOnOnceTheChildRuns) {
  ForegroundChildSignals signals;
  Process child = shell("sleep 0.3; exit 3");
  // Raised while the child runs: only the launcher has it, as when a
  // terminal's signal has already reached the child by itself.
  std::thread terminal([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::raise(SIGINT);
  });
  EXPECT_EQ(signals.waitFor(child), 3);
  terminal.join();
}

TEST(ForegroundChildSignals, ASignalIgnoredBeforeStaysIgnored) {
  struct sigaction ignore {}, saved{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ignore, &saved);
  {
    ForegroundChildSignals signals;
    ::raise(SIGHUP);
    Process child = shell("exit 4");
    EXPECT_EQ(signals.waitFor(child), 4);
  }
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  ::sigaction(SIGHUP, &saved, nullptr);
}

}  // namespace
}  // namespace platform
