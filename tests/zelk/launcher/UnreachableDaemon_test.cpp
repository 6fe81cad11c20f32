// End-to-end runs of the zelk executable against a daemon directory whose
// daemon cannot be reached: the run keeps trying until its budget ends, and
// the launcher log stays small.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "zelk/client/lock/PidLock.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using testing::Workspace;
namespace fs = std::filesystem;

// A loopback port that nothing listens on (taken and given back at once).
int closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(UnreachableDaemon, TheRunEndsWithTheBudgetAndLogsLittle) {
  struct Case {
    const char* what;
    std::optional<std::string> processId;
  };
  const Case cases[] = {
      {"a port that refuses", std::to_string(::getpid())},
      {"no processId", std::nullopt},
      {"a processId with a line break", std::to_string(::getpid()) + "\n"},
  };
  // The daemon lock is held by this test; the runs go side by side.
  std::vector<std::unique_ptr<Workspace>> workspaces;
  std::vector<std::unique_ptr<client::lock::Locked>> held;
  std::vector<platform::Process> runs;
  for (const Case& c : cases) {
    auto& ws = *workspaces.emplace_back(std::make_unique<Workspace>());
    fs::path daemonDir = ws / "out/zelk-daemon";
    fs::create_directories(daemonDir);
    held.push_back(client::lock::PidLock(daemonDir / "daemonLock").lock());
    if (c.processId) ws.file("out/zelk-daemon/processId", *c.processId);
    ws.file("out/zelk-daemon/socketPort", std::to_string(closedPort()));
    platform::ProcessSetup setup = ws.launcherSetup({"exit:0"});
    setup.input = platform::Redirect::null();
    setup.output = platform::Redirect::null();
    setup.error = platform::Redirect::writeTo(ws / "stderr");
    runs.push_back(platform::Process::start(setup));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const Workspace& ws = *workspaces[i];
    EXPECT_EQ(runs[i].waitFor(std::chrono::minutes(1)), 1) << cases[i].what;
    EXPECT_THAT(testing::readText(ws / "stderr"), HasSubstr("server launch failed (timeout was 10000ms)"));
    std::string log = testing::readText(ws / "out/zelk-launcher/log");
    EXPECT_LT(log.size(), 64u * 1024) << cases[i].what;
    EXPECT_THAT(log, HasSubstr(" repeated ")) << cases[i].what;
    EXPECT_THAT(log, HasSubstr("Acquiring the launcher lock: ")) << cases[i].what;
    fs::remove(ws / "out/zelk-daemon/processId");  // names this test, which the workspace would wait for
  }
}

}  // namespace
}  // namespace zelk::launcher
