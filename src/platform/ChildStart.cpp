#include "platform/ChildStart.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/Descriptor.hpp"
#include "platform/StartSignals.hpp"

namespace platform {

namespace {

// Everything the child side needs, laid out before the fork: after it the
// child may not allocate.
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

// The child side from here on: async-signal-safe calls only.

[[noreturn]] void failChild(int report, int error) {
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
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

// Closes every descriptor from 3 on but `keep`.
void closeAbove(int keep, int lastDescriptor) {
  bool closed = (keep == 3 || ::close_range(3, static_cast<unsigned>(keep) - 1, 0) == 0) &&
                ::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0;
  if (closed) return;
  for (int fd = 3; fd <= lastDescriptor; ++fd)
    if (fd != keep) ::close(fd);
}

// Tries each candidate as the command search does: a missing or unreadable
// one passes on to the next, any other failure ends the search.
int runProgram(const Prepared& prepared) {
  bool denied = false;
  int error = ENOENT;
  for (const std::string& candidate : prepared.candidates) {
    ::execve(candidate.c_str(), prepared.argv.data(), prepared.envp.data());
    error = errno;
    if (error == EACCES) denied = true;
    else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT) return error;
  }
  return denied ? EACCES : error;
}

[[noreturn]] void becomeChild(const ChildStart& childStart, const Prepared& prepared, int report) {
  if (childStart.newSession && ::setsid() < 0) failChild(report, errno);
  dispositionsAsAtStart();
  for (const auto& [from, to] : childStart.moves)
    if (::dup2(from, to) < 0) failChild(report, errno);
  closeAbove(report, prepared.lastDescriptor);
  if (!childStart.directory.empty() && ::chdir(childStart.directory.c_str()) != 0) failChild(report, errno);
  failChild(report, runProgram(prepared));
}

// The parent side: the child's report is empty when the program runs.
Started awaitStart(int pid, Descriptor report) {
  int error = 0;
  ssize_t length;
  do length = ::read(report.get(), &error, sizeof error);
  while (length < 0 && errno == EINTR);
  if (length <= 0) return {pid, 0};
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {-1, error};
}

}  // namespace

Started startChild(const ChildStart& childStart) {
  Prepared prepared = prepare(childStart);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {-1, errno};
  Descriptor reportRead(ends[0]), reportWrite(ends[1]);
  // Kept clear of the standard descriptors that the child sets up.
  for (Descriptor* end : {&reportRead, &reportWrite})
    if (end->get() < 3) {
      *end = Descriptor(::fcntl(end->get(), F_DUPFD_CLOEXEC, 3));
      if (!*end) return {-1, errno};
    }
  // No handler of the launcher's may run in the child before it has put
  // the dispositions back.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t pid = ::fork();
  if (pid == 0) becomeChild(childStart, prepared, reportWrite.get());
  int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return {-1, forkError};
  reportWrite.reset();
  return awaitStart(pid, std::move(reportRead));
}

}  // namespace platform
