#include "platform/StartSignals.hpp"

#include <signal.h>

namespace platform {

namespace {

sigset_t ignoredSignalsNow() {
  sigset_t ignored;
  sigemptyset(&ignored);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) sigaddset(&ignored, signal);
  }
  return ignored;
}

// Taken during static initialisation, before main or anything it calls can
// change a disposition.
const sigset_t ignoredWhenStarted = ignoredSignalsNow();

}  // namespace

bool ignoredAtStart(int signal) { return sigismember(&ignoredWhenStarted, signal) == 1; }

void restoreDefaultSigchld() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGCHLD, &byDefault, nullptr);
}

}  // namespace platform
