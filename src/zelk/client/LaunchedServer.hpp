#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/Process.hpp"

namespace zelk::client {

// A daemon that is an operating-system process of this machine: one that the
// launch callback started (its child handle is kept, so its end is seen at
// once), or one found by its process id.
class OsProcess {
 public:
  explicit OsProcess(std::int64_t pid) : pid_(pid) {}
  // Keeps the child registered until it has ended and been reaped.
  explicit OsProcess(platform::Process child);

  std::int64_t pid() const { return pid_; }
  bool isAlive() const;
  bool isEnding() const;  // alive, but its process has begun to exit
  bool operator==(const OsProcess& other) const { return pid_ == other.pid_; }

  // Reaps the daemons this process started that have ended since. An ended
  // child that is not reaped still shows as a live process to the engine's
  // runtime, which would then wait for ever on a PID lock it left behind.
  static void reapEnded();

 private:
  std::int64_t pid_;
  std::shared_ptr<platform::Process> child_;  // null for a process found by its id
};

// A daemon whose processId file holds a negative number: nothing is known of
// its process.
struct TestStub {
  bool operator==(const TestStub&) const = default;
};

using LaunchedServer = std::variant<OsProcess, TestStub>;

// "OsProcess(<pid>)" or "TestStub".
std::string toString(const LaunchedServer& server);
// Asked only of a server the launch callback has just started.
bool isAlive(const LaunchedServer& server);
// Whether the server's process has begun to exit; a TestStub never has.
bool isEnding(const LaunchedServer& server);

}  // namespace zelk::client
