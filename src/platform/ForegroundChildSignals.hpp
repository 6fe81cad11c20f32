#pragma once

#include "platform/Process.hpp"

namespace platform {

// For its lifetime, the signals that ask a foreground job to end are for the
// child that runs in the launcher's place, and the launcher outlives them to
// clean up after it: SIGINT, SIGQUIT, SIGTERM and SIGHUP no longer end the
// launcher and are passed on to the child, except SIGINT and SIGQUIT that
// the terminal sent to the whole process group (the child has them
// already). One that arrives before `waitFor` names the child is passed on
// then; one that arrives after the child has ended is dropped. A signal the
// launcher was started ignoring stays ignored. One value at a time.
class ForegroundChildSignals {
 public:
  ForegroundChildSignals();
  ~ForegroundChildSignals();
  ForegroundChildSignals(const ForegroundChildSignals&) = delete;
  ForegroundChildSignals& operator=(const ForegroundChildSignals&) = delete;

  // Waits for the child, passing signals on to it, and returns its exit code
  // as Process::waitFor does.
  int waitFor(Process& child);
};

}  // namespace platform
