#include "platform/ChildStart.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/StartSignals.hpp"

namespace platform {

namespace {

// Everything the child side needs, laid out before the start: the child
// runs in the launcher's memory until it runs the program, so it may not
// allocate.
struct Prepared {
  std::vector<std::string> candidates;  // the paths to try, in order
  std::vector<char*> argv, envp;
  int lastDescriptor = 0;  // for closing without close_range
};

std::vector<std::string> programCandidates(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/bin:/usr/bin";
  std::vector<std::string> candidates;
  for (size_t start = 0;;) {
    size_t end = directories.find(':', start);
    std::string directory = directories.substr(start, end == std::string::npos ? end : end - start);
    candidates.push_back(directory.empty() ? program : directory + "/" + program);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return candidates;
}

std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

Prepared prepare(const ChildStart& childStart) {
  Prepared prepared{programCandidates(childStart.program), pointersTo(childStart.arguments),
                    pointersTo(childStart.environment), 0};
  rlimit limit{};
  bool known = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  prepared.lastDescriptor = known ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 1 : 65535;
  return prepared;
}

// The child side from here on: async-signal-safe calls only, and nothing
// written to the launcher's memory but the error it reports.

[[noreturn]] void failChild(volatile int* report, int error) {
  *report = error;
  ::_exit(127);
}

// Handlers of the launcher's do not survive into the program; what the
// launcher was started ignoring stays ignored, the rest goes to default
// (SIGPIPE, which the launcher ignores for itself, among them).
void dispositionsAsAtStart() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    struct sigaction action {};
    action.sa_handler = ignoredAtStart(signal) ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);  // fails harmlessly for the C library's own signals
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void closeFromThree(int lastDescriptor) {
  if (::close_range(3, ~0U, 0) == 0) return;
  for (int fd = 3; fd <= lastDescriptor; ++fd) ::close(fd);
}

// Tries each candidate as the command search does: a missing or unreadable
// one passes on to the next, any other failure ends the search.
int runProgram(const Prepared& prepared) {
  bool denied = false;
  int error = ENOENT;
  for (const std::string& candidate : prepared.candidates) {
    ::execve(candidate.c_str(), prepared.argv.data(), prepared.envp.data());
    error = errno;
    if (error == EACCES)
      denied = true;
    else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT)
      return error;
  }
  return denied ? EACCES : error;
}

[[noreturn]] __attribute__((noinline)) void becomeChild(const ChildStart& childStart, const Prepared& prepared,
                                                        volatile int* report) {
  if (childStart.newSession && ::setsid() < 0) failChild(report, errno);
  dispositionsAsAtStart();
  for (const auto& [from, to] : childStart.moves)
    if (::dup2(from, to) < 0) failChild(report, errno);
  closeFromThree(prepared.lastDescriptor);
  if (!childStart.directory.empty() && ::chdir(childStart.directory.c_str()) != 0) failChild(report, errno);
  failChild(report, runProgram(prepared));
}

}  // namespace

Started startChild(const ChildStart& childStart) {
  Prepared prepared = prepare(childStart);
  // The launcher waits while the child runs in its memory, until the child
  // runs the program or has failed to and left its error here. No handler of
  // the launcher's may run in the child before it has put the dispositions
  // back.
  volatile int error = 0;
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t pid = ::vfork();
  if (pid == 0) becomeChild(childStart, prepared, &error);
  int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return {-1, forkError};
  if (error == 0) return {pid, 0};
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {-1, error};
}

}  // namespace platform
