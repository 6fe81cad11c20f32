#include "platform/ForegroundChildSignals.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// How a signal reached the launcher, as its si_code tells the handler.
enum class Sender { Kill, Queue, Thread, Terminal };

void sendToSelf(int signal, Sender sender) {
  switch (sender) {
    case Sender::Kill:
      ::kill(::getpid(), signal);  // SI_USER
      return;
    case Sender::Queue:
      ::sigqueue(::getpid(), signal, sigval{});  // SI_QUEUE
      return;
    case Sender::Thread:
      ::raise(signal);  // SI_TKILL
      return;
    case Sender::Terminal: {
      // What the terminal driver delivers to each process of the group; a
      // process may queue that only to itself.
      siginfo_t info{};
      info.si_signo = signal;
      info.si_code = SI_KERNEL;
      ::syscall(SYS_rt_sigqueueinfo, ::getpid(), signal, &info);
      return;
    }
  }
}

// Signals that arrive while the child runs: sent by a process they are the
// child's too; from the terminal the child has them already.
TEST(ForegroundChildSignals, WhileTheChildRunsOnlyTheTerminalsOwnSignalsStayWithTheLauncher) {
  struct Case {
    int signal;
    Sender sender;
    int code;  // 6 and 7: the child got SIGINT or SIGQUIT; 3: it did not
  };
  for (Case c :
       {Case{SIGINT, Sender::Kill, 6}, Case{SIGQUIT, Sender::Kill, 7}, Case{SIGINT, Sender::Queue, 6},
        Case{SIGQUIT, Sender::Thread, 7}, Case{SIGINT, Sender::Terminal, 3}, Case{SIGQUIT, Sender::Terminal, 3}}) {
    ForegroundChildSignals signals;
    ProcessSetup processSetup;
    processSetup.command = {"/bin/sh", "-c",
                            "trap 'exit 6' INT; trap 'exit 7' QUIT; echo ready; sleep 0.5 & wait; exit 3"};
    processSetup.output = Redirect::pipe();
    Process child = Process::start(processSetup);
    std::thread sender([&] {
      char ready[6];
      if (::read(child.outputPipe().get(), ready, sizeof ready) <= 0) return;
      // By then waitFor has long named the child: the signal is no early one.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sendToSelf(c.signal, c.sender);
    });
    EXPECT_EQ(signals.waitFor(child), c.code) << c.signal << " sent as " << static_cast<int>(c.sender);
    sender.join();
  }
}

TEST(ForegroundChildSignals, ASignalIgnoredBeforeStaysIgnored) {
  struct sigaction ignore {
  }, saved{};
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
