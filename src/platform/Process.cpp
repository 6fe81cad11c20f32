#include "platform/Process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "base/lang/Throwable.hpp"
#include "platform/ChildStart.hpp"

namespace platform {

namespace {

using zelk::lang::IOException;

std::string errnoText(int error) { return std::string(std::strerror(error)); }

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 128;
}

// A descriptor the child gets, kept at 3 or above so that setting up one
// standard stream never overwrites the source of another.
Descriptor aboveStandard(int fd) {
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) throw IOException("Cannot duplicate a descriptor: " + errnoText(errno));
  return Descriptor(moved);
}

Descriptor openForChild(const std::filesystem::path& file, int flags) {
  Descriptor fd(::open(file.c_str(), flags | O_CLOEXEC, 0666));
  if (!fd) throw IOException(file.string() + " (" + errnoText(errno) + ")");
  if (fd.get() < 3) return aboveStandard(fd.get());
  return fd;
}

std::vector<std::string> environmentEntries(const ProcessSetup& processSetup) {
  Environment env = processSetup.inheritEnvironment ? environment() : Environment{};
  for (const auto& [name, value] : processSetup.environment) env[name] = value;
  std::vector<std::string> entries;
  entries.reserve(env.size());
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  return entries;
}

// Sets up one standard stream of the child. Descriptors opened here stay
// alive in `held` until the child has started; a pipe's other end goes to `pipeEnd`.
void redirect(const Redirect& r, int target, ChildStart& childStart, std::vector<Descriptor>& held,
              Descriptor& pipeEnd) {
  auto hand = [&](Descriptor fd) {
    childStart.moves.emplace_back(fd.get(), target);
    held.push_back(std::move(fd));
  };
  switch (r.kind()) {
    case Redirect::Kind::Inherit: return;
    case Redirect::Kind::Descriptor:
      if (r.fd() != target) hand(aboveStandard(r.fd()));
      return;
    case Redirect::Kind::ReadFile: return hand(openForChild(r.file(), O_RDONLY));
    case Redirect::Kind::WriteFile: return hand(openForChild(r.file(), O_WRONLY | O_CREAT | O_TRUNC));
    case Redirect::Kind::AppendFile: return hand(openForChild(r.file(), O_WRONLY | O_CREAT | O_APPEND));
    case Redirect::Kind::Null: return hand(openForChild("/dev/null", target == 0 ? O_RDONLY : O_WRONLY));
    case Redirect::Kind::Pipe: {
      Pipe p = Pipe::make();
      bool childReads = target == 0;
      Descriptor childEnd = std::move(childReads ? p.read : p.write);
      pipeEnd = std::move(childReads ? p.write : p.read);
      if (childEnd.get() < 3) childEnd = aboveStandard(childEnd.get());
      if (pipeEnd.get() < 3) pipeEnd = aboveStandard(pipeEnd.get());
      return hand(std::move(childEnd));
    }
  }
}

std::string startFailure(const ProcessSetup& processSetup, int error) {
  std::string text =
      "Cannot run program \"" + (processSetup.command.empty() ? std::string() : processSetup.command[0]) + "\"";
  if (processSetup.directory) text += " (in directory \"" + processSetup.directory->string() + "\")";
  return text + ": error=" + std::to_string(error) + ", " + errnoText(error);
}

}  // namespace

Process Process::start(const ProcessSetup& processSetup) {
  if (processSetup.command.empty()) throw IOException("Cannot run an empty command");
  Process child;
  ChildStart childStart;
  std::vector<Descriptor> held;
  redirect(processSetup.input, 0, childStart, held, child.inputPipe_);
  redirect(processSetup.output, 1, childStart, held, child.outputPipe_);
  if (processSetup.mergeErrorIntoOutput)
    childStart.moves.emplace_back(1, 2);
  else
    redirect(processSetup.error, 2, childStart, held, child.errorPipe_);
  if (processSetup.directory) childStart.directory = processSetup.directory->string();
  childStart.newSession = processSetup.detached;
  childStart.program = processSetup.command[0];
  childStart.arguments = processSetup.command;
  childStart.environment = environmentEntries(processSetup);
  Started started = startChild(childStart);
  if (started.pid < 0) throw IOException(startFailure(processSetup, started.error));
  child.pid_ = started.pid;
  return child;
}

bool Process::reap(bool block) {
  if (exitCode_) return true;
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
      exitCode_ = exitCodeOf(status);
      return true;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    throw IOException("Cannot wait for process " + std::to_string(pid_) + ": " + errnoText(errno));
  }
}

bool Process::isAlive() { return !reap(false); }

int Process::waitFor() {
  reap(true);
  return *exitCode_;
}

std::optional<int> Process::waitFor(std::chrono::milliseconds timeout) {
  auto now = std::chrono::steady_clock::now();
  // A time-out beyond the clock's range waits without limit.
  auto room = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() - now);
  if (timeout >= room) return waitFor();
  auto deadline = now + timeout;
  while (!reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return exitCode_;
}

void Process::terminate() {
  if (!exitCode_) sendSignal(pid_, Signal::Terminate);
}

void Process::kill() {
  if (!exitCode_) sendSignal(pid_, Signal::Kill);
}

int currentPid() { return static_cast<int>(::getpid()); }

namespace {

// The fields of /proc/<pid>/stat that tell about a process: its state
// (field 3), the kernel's flags of it (field 9) and its start tick (field
// 22), each empty when the line is shorter.
struct StatFields {
  std::string state;
  std::string flags;
  std::string startTicks;
};

// Read with plain calls: launch-or-connect asks this of the daemon several
// times.
std::optional<StatFields> statFields(int pid) {
  std::string file = "/proc/" + std::to_string(pid) + "/stat";
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  char buffer[4096];  // a short command name and some 50 numbers
  ssize_t length;
  do length = ::read(fd.get(), buffer, sizeof buffer);
  while (length < 0 && errno == EINTR);
  if (length <= 0) return std::nullopt;
  std::string_view line(buffer, static_cast<size_t>(length));
  line = line.substr(0, line.find('\n'));
  auto close = line.rfind(')');  // the command name may hold blanks and parentheses
  if (close == std::string_view::npos) return std::nullopt;
  StatFields fields;
  int field = 3;
  for (size_t at = close + 1; at < line.size() && field <= 22; ++field) {
    size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = std::min(line.find(' ', start), line.size());
    if (field == 3) fields.state = line.substr(start, end - start);
    if (field == 9) fields.flags = line.substr(start, end - start);
    if (field == 22) fields.startTicks = line.substr(start, end - start);
    at = end;
  }
  return fields;
}

}  // namespace

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t nanosOf(clockid_t clock) {
  timespec time{};
  ::clock_gettime(clock, &time);
  return time.tv_sec * kNanosPerSecond + time.tv_nsec;
}

std::int64_t wholeSeconds(std::int64_t nanos) {
  return nanos / kNanosPerSecond - (nanos % kNanosPerSecond < 0 ? 1 : 0);
}

// The "btime" line of /proc/stat, which is costly to produce.
std::int64_t bootSecondsOfProcStat() {
  std::ifstream stat("/proc/stat");
  std::int64_t seconds = -1;
  for (std::string key; stat >> key;) {
    if (key == "btime") {
      stat >> seconds;
      break;
    }
    stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return seconds;
}

// The boot time in whole seconds, as /proc/stat gives it: the real-time
// clock less the time since boot. The two clocks run alike, so the
// difference is the same at any moment; read between two readings of the
// real-time clock it is known within their distance, and when both ends fall
// in the same second, that second is the answer without /proc/stat. It does
// not change while the system runs, so it is found once.
std::int64_t bootSeconds() {
  static const std::int64_t seconds = [] {
    std::int64_t before = nanosOf(CLOCK_REALTIME);
    std::int64_t sinceBoot = nanosOf(CLOCK_BOOTTIME);
    std::int64_t after = nanosOf(CLOCK_REALTIME);
    std::int64_t low = wholeSeconds(before - sinceBoot), high = wholeSeconds(after - sinceBoot);
    return low == high ? low : bootSecondsOfProcStat();
  }();
  return seconds;
}

std::optional<std::int64_t> startMillisOf(const StatFields& fields) {
  if (fields.startTicks.empty()) return std::nullopt;
  long ticks = ::sysconf(_SC_CLK_TCK);
  std::int64_t boot = bootSeconds();
  if (boot < 0 || ticks <= 0) return std::nullopt;
  try {
    std::int64_t startTicks = std::stoll(fields.startTicks);
    return boot * 1000 + startTicks * 1000 / ticks;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ProcessStatus processStatus(int pid) {
  if (pid <= 0) return {};
  if (::kill(pid, 0) != 0 && errno != EPERM) return {};
  auto fields = statFields(pid);
  if (!fields) return {::kill(pid, 0) == 0 || errno == EPERM, std::nullopt};
  bool alive = !fields->state.empty() && fields->state != "Z" && fields->state != "X";
  return {alive, alive ? startMillisOf(*fields) : std::nullopt};
}

bool isProcessAlive(int pid) { return processStatus(pid).alive; }

bool isProcessEnding(int pid) {
  constexpr unsigned long kExiting = 0x4;  // PF_EXITING among the kernel's flags of the task
  auto fields = statFields(pid);
  if (!fields || fields->flags.empty() || fields->state == "Z" || fields->state == "X") return false;
  const std::string& text = fields->flags;
  unsigned long flags = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), flags);
  return error == std::errc() && end == text.data() + text.size() && (flags & kExiting) != 0;
}

bool sendSignal(int pid, Signal signal) {
  if (pid <= 0) return false;
  return ::kill(pid, signal == Signal::Kill ? SIGKILL : SIGTERM) == 0;
}

std::optional<std::int64_t> processStartMillis(int pid) {
  auto fields = statFields(pid);
  return fields ? startMillisOf(*fields) : std::nullopt;
}

}  // namespace platform
