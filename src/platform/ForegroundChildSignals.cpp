// The handlers run on whichever thread the signal reaches, so they touch
// only lock-free atomics and async-signal-safe calls.
#include "platform/ForegroundChildSignals.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace platform {

namespace {

constexpr std::array<int, 4> kSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

std::atomic<int> target{0};  // the child's pid while it runs
std::atomic<bool> ended{false};
std::array<std::atomic<bool>, kSignals.size()> early{};  // arrived before the child was named
std::array<struct sigaction, kSignals.size()> previous{};
std::array<bool, kSignals.size()> installed{};

size_t slotOf(int signal) {
  size_t i = 0;
  while (i + 1 < kSignals.size() && kSignals[i] != signal) ++i;
  return i;
}

// SIGINT and SIGQUIT typed at the terminal reach the whole process group,
// the child included, by themselves; sent by a process (kill, an IDE's stop
// button) they reach the launcher alone.
bool passedOn(int signal, const siginfo_t& info) {
  if (signal == SIGTERM || signal == SIGHUP) return true;
  return info.si_code == SI_USER || info.si_code == SI_QUEUE || info.si_code == SI_TKILL;
}

void onSignal(int signal, siginfo_t* info, void*) {
  int savedErrno = errno;
  int pid = target.load();
  if (pid > 0) {
    if (passedOn(signal, *info)) ::kill(pid, signal);
  } else if (!ended.load()) {
    early[slotOf(signal)] = true;
  }
  errno = savedErrno;
}

// Waits until the child has ended without reaping it, so that its pid
// cannot go to another process while signals may still be passed on to it.
void awaitEnd(int pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

}  // namespace

ForegroundChildSignals::ForegroundChildSignals() {
  for (size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction now {};
    ::sigaction(kSignals[i], nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;
    struct sigaction ours {};
    ours.sa_sigaction = onSignal;
    ours.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    installed[i] = ::sigaction(kSignals[i], &ours, &previous[i]) == 0;
  }
}

ForegroundChildSignals::~ForegroundChildSignals() {
  for (size_t i = 0; i < kSignals.size(); ++i) {
    if (installed[i]) ::sigaction(kSignals[i], &previous[i], nullptr);
    installed[i] = false;
    early[i] = false;
  }
  target = 0;
  ended = false;
}

int ForegroundChildSignals::waitFor(Process& child) {
  target = child.pid();
  // Those that came first reached the launcher alone, the terminal's too.
  for (size_t i = 0; i < kSignals.size(); ++i)
    if (early[i].exchange(false)) ::kill(child.pid(), kSignals[i]);
  awaitEnd(child.pid());
  ended = true;
  target = 0;
  return child.waitFor();
}

}  // namespace platform
