// The registry behind StopOnExit. The stop runs from an exit handler and from
// signal handlers, so it uses only async-signal-safe calls and a fixed table.
#include <signal.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "base/lang/Once.hpp"
#include "base/lang/Throwable.hpp"
#include "platform/Process.hpp"

namespace platform {

namespace {

constexpr int kSlots = 64;
std::array<std::atomic<int>, kSlots> registered{};  // 0 = free
std::atomic<int> registrations{0};

constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
std::array<struct sigaction, kStopSignals.size()> previousActions{};
std::array<bool, kStopSignals.size()> handlerInstalled{};
std::mutex installing;

void stopAll() {
  for (auto& slot : registered) {
    int pid = slot.exchange(0);
    if (pid > 0) stopProcessTree(pid);
  }
}

void stopAllAndRaise(int sig) {
  stopAll();
  // End the way the signal would have ended us.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Handlers go in only for signals whose action is the default one: a launcher
// started with a signal ignored keeps ignoring it.
void installHandlers() {
  for (size_t i = 0; i < kStopSignals.size(); ++i) {
    struct sigaction now {};
    ::sigaction(kStopSignals[i], nullptr, &now);
    if (now.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = stopAllAndRaise;
    // Another of them during the stop waits for it: its own handler would
    // find nothing left to stop and end the launcher with the stop half done.
    sigemptyset(&ours.sa_mask);
    for (int other : kStopSignals) sigaddset(&ours.sa_mask, other);
    ::sigaction(kStopSignals[i], &ours, &previousActions[i]);
    handlerInstalled[i] = true;
  }
}

void removeHandlers() {
  for (size_t i = 0; i < kStopSignals.size(); ++i) {
    if (!handlerInstalled[i]) continue;
    ::sigaction(kStopSignals[i], &previousActions[i], nullptr);
    handlerInstalled[i] = false;
  }
}

}  // namespace

StopOnExit::StopOnExit(int pid) : slot_(-1) {
  static zelk::lang::Once atExit;
  atExit.run([] { std::atexit(stopAll); });
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (registered[i].compare_exchange_strong(free, pid)) {
      slot_ = i;
      break;
    }
  }
  if (slot_ < 0) throw zelk::lang::IOException("Too many child processes registered to stop on exit");
  std::lock_guard lock(installing);
  if (registrations.fetch_add(1) == 0) installHandlers();
}

StopOnExit::~StopOnExit() {
  std::lock_guard lock(installing);
  if (registrations.fetch_sub(1) == 1) removeHandlers();
  registered[slot_].store(0);
}

}  // namespace platform
