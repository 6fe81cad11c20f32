#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Descriptor.hpp"
#include "platform/System.hpp"

// Child processes: start (fork and exec, no shell), wait, signal, and facts about
// any process by its id. Failures to start or wait throw zelk::lang::IOException.
namespace platform {

// Where one standard stream of a child goes.
class Redirect {
 public:
  enum class Kind { Inherit, Descriptor, ReadFile, WriteFile, AppendFile, Pipe, Null };

  static Redirect inherit() { return Redirect(Kind::Inherit); }  // the launcher's own descriptor of that stream
  static Redirect descriptor(int fd) { return Redirect(Kind::Descriptor, {}, fd); }  // an open descriptor, handed over
  static Redirect readFrom(std::filesystem::path file) { return Redirect(Kind::ReadFile, std::move(file)); }
  static Redirect writeTo(std::filesystem::path file) {
    return Redirect(Kind::WriteFile, std::move(file));
  }  // created or truncated
  static Redirect appendTo(std::filesystem::path file) { return Redirect(Kind::AppendFile, std::move(file)); }
  static Redirect pipe() { return Redirect(Kind::Pipe); }  // the launcher keeps the other end
  static Redirect null() { return Redirect(Kind::Null); }  // /dev/null

  Kind kind() const { return kind_; }
  const std::filesystem::path& file() const { return file_; }
  int fd() const { return fd_; }

 private:
  explicit Redirect(Kind kind, std::filesystem::path file = {}, int fd = -1)
      : kind_(kind), file_(std::move(file)), fd_(fd) {}
  Kind kind_;
  std::filesystem::path file_;
  int fd_;
};

struct ProcessSetup {
  // The program, then its arguments, passed as they are. A program without a
  // "/" is looked up on the launcher's PATH.
  std::vector<std::string> command;
  std::optional<std::filesystem::path> directory;  // none: the launcher's working directory
  Environment environment;
  // true: the launcher's environment with `environment` laid over it;
  // false: exactly `environment`.
  bool inheritEnvironment = true;
  Redirect input = Redirect::inherit();
  Redirect output = Redirect::inherit();
  Redirect error = Redirect::inherit();
  bool mergeErrorIntoOutput = false;  // error goes wherever output goes; `error` is ignored
  // Its own session: no controlling terminal, and no terminal signal of the
  // launcher's reaches it.
  bool detached = false;
};

// A child process started by this process. Dropping it neither stops nor
// waits for the child.
class Process {
 public:
  // Starts the child. No descriptor of the launcher other than the three
  // chosen streams reaches it.
  static Process start(const ProcessSetup& processSetup);

  Process(Process&&) noexcept = default;
  Process& operator=(Process&&) noexcept = default;

  int pid() const { return pid_; }
  bool isAlive();
  // The exit code once the child has ended: its exit status, or 128 plus the
  // signal that ended it.
  int waitFor();
  // None when the child still runs after the time-out (0 or less: no waiting).
  std::optional<int> waitFor(std::chrono::milliseconds timeout);
  std::optional<int> exitCode() const { return exitCode_; }
  void terminate();  // SIGTERM
  void kill();       // SIGKILL

  // The launcher's ends of the streams redirected to a pipe (empty otherwise).
  Descriptor& inputPipe() { return inputPipe_; }
  Descriptor& outputPipe() { return outputPipe_; }
  Descriptor& errorPipe() { return errorPipe_; }

 private:
  Process() = default;
  bool reap(bool block);
  int pid_ = -1;
  std::optional<int> exitCode_;
  Descriptor inputPipe_, outputPipe_, errorPipe_;
};

enum class Signal { Terminate, Kill };

// Facts and signals for any process by its id (a child or not).
int currentPid();
bool isProcessAlive(int pid);  // exists and is not a zombie
// Alive, but already on its way out: it exits or was killed, and its threads
// have begun to end (the point from which its descriptors close).
bool isProcessEnding(int pid);
bool sendSignal(int pid, Signal signal);   // false when there is no such process
std::vector<int> childProcesses(int pid);  // the direct children, as /proc shows them now
// Stops a process, then each child it had, recursively: SIGTERM, up to
// 100 ms to end (checked every millisecond), then SIGKILL. A process's
// children are listed before it is signalled, since they are no longer its
// children once it has gone. Async-signal-safe; at most 1024 processes wait
// their turn at a time, and children beyond that are not reached.
void stopProcessTree(int pid);
// The start time in epoch milliseconds (boot time plus the start tick),
// none when the system does not report it.
std::optional<std::int64_t> processStartMillis(int pid);
// Both of the above from one look at the process: not alive, or alive with
// its start time when the system reports it.
struct ProcessStatus {
  bool alive = false;
  std::optional<std::int64_t> startMillis;
};
ProcessStatus processStatus(int pid);

// While alive, keeps a child registered to be stopped with its descendants
// (stopProcessTree) should the launcher exit or be ended by SIGINT, SIGQUIT,
// SIGTERM or SIGHUP first.
class StopOnExit {
 public:
  explicit StopOnExit(int pid);
  ~StopOnExit();
  StopOnExit(const StopOnExit&) = delete;
  StopOnExit& operator=(const StopOnExit&) = delete;

 private:
  int slot_;
};

}  // namespace platform
