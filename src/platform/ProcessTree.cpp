// A process's children and the stop of a whole tree, from /proc. The stop
// runs in signal handlers too, so this file keeps to async-signal-safe calls
// on fixed buffers; only childProcesses allocates, in its own visitor.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/Process.hpp"

namespace platform {

namespace {

// Receives each child found; false stops the listing.
using ChildVisitor = bool (*)(int child, void* context);

// "/proc/<pid>/stat" into `path` (room for 32 characters).
void statPath(int pid, char* path) {
  char digits[12];
  int length = 0;
  for (unsigned value = static_cast<unsigned>(pid); length == 0 || value > 0; value /= 10)
    digits[length++] = static_cast<char>('0' + value % 10);
  const char prefix[] = "/proc/", suffix[] = "/stat";
  char* at = path;
  for (const char* c = prefix; *c; ++c) *at++ = *c;
  while (length > 0) *at++ = digits[--length];
  for (const char* c = suffix; *c; ++c) *at++ = *c;
  *at = '\0';
}

struct StatFacts {
  char state = '?';
  int parent = 0;
};

// The state and parent of a process, from the fields after the command name
// (which may hold blanks and parentheses, but no field after it does).
bool readStatFacts(int pid, StatFacts& facts) {
  char path[32];
  statPath(pid, path);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  ssize_t length;
  do length = ::read(fd, buffer, sizeof buffer - 1);
  while (length < 0 && errno == EINTR);
  ::close(fd);
  if (length <= 0) return false;
  const char* close = nullptr;
  for (const char* c = buffer; c < buffer + length; ++c)
    if (*c == ')') close = c;
  if (!close || close + 4 > buffer + length) return false;
  facts.state = close[2];
  int parent = 0;
  for (const char* c = close + 4; c < buffer + length && *c >= '0' && *c <= '9'; ++c) parent = parent * 10 + (*c - '0');
  facts.parent = parent;
  return true;
}

int pidOfName(const char* name) {
  if (*name == '\0') return 0;
  int pid = 0;
  for (const char* c = name; *c; ++c) {
    if (*c < '0' || *c > '9' || pid > 100'000'000) return 0;
    pid = pid * 10 + (*c - '0');
  }
  return pid;
}

void forEachChild(int parent, ChildVisitor visit, void* context) {
  int directory = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  alignas(dirent64) char buffer[4096];
  bool going = true;
  for (ssize_t length; going && (length = ::getdents64(directory, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; going && at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      int pid = pidOfName(entry->d_name);
      StatFacts facts;
      if (pid > 0 && readStatFacts(pid, facts) && facts.parent == parent) going = visit(pid, context);
    }
  }
  ::close(directory);
}

bool hasEnded(int pid) {
  StatFacts facts;
  return !readStatFacts(pid, facts) || facts.state == 'Z' || facts.state == 'X';
}

void stopOne(int pid) {
  ::kill(pid, SIGTERM);
  timespec millisecond{0, 1'000'000};
  for (int i = 0; i < 100; ++i) {
    if (hasEnded(pid)) return;
    ::nanosleep(&millisecond, nullptr);
  }
  ::kill(pid, SIGKILL);
}

// Processes still to stop, taken last first.
struct Pending {
  static constexpr size_t kBound = 1024;
  int pids[kBound];
  size_t count = 0;
};

bool addPending(int pid, void* context) {
  auto& pending = *static_cast<Pending*>(context);
  if (pending.count == Pending::kBound) return false;
  pending.pids[pending.count++] = pid;
  return true;
}

bool addToVector(int pid, void* context) {
  static_cast<std::vector<int>*>(context)->push_back(pid);
  return true;
}

}  // namespace

std::vector<int> childProcesses(int pid) {
  std::vector<int> children;
  forEachChild(pid, addToVector, &children);
  return children;
}

void stopProcessTree(int pid) {
  Pending pending;
  pending.pids[pending.count++] = pid;
  while (pending.count > 0) {
    int next = pending.pids[--pending.count];
    forEachChild(next, addPending, &pending);
    stopOne(next);
  }
}

}  // namespace platform
