// End-to-end runs of two zelk executables that write one launcher log at the
// same time, while it passes its bound or is deleted: no record is lost, and
// each lands in its file in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zelk/client/EngineDaemon.hpp"
#include "zelk/launcher/LauncherLog.hpp"
#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::Workspace;
namespace fs = std::filesystem;

// The messages of a log's records, without their time stamps.
std::vector<std::string> messagesOf(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : testing::lines(text)) out.push_back(line.size() > 21 ? line.substr(21) : line);
  return out;
}

// A launcher that has connected to the daemon and waits in its command until
// `finish`: its records up to the command are in the log by then.
class WaitingLauncher {
 public:
  explicit WaitingLauncher(const Workspace& ws) : log_(ws / "out/zelk-launcher/log") {
    platform::ProcessSetup processSetup = ws.launcherSetup({"pollstdin", "exit:3"});
    processSetup.input = platform::Redirect::pipe();
    processSetup.output = platform::Redirect::null();
    processSetup.error = platform::Redirect::null();
    size_t connectedBefore = connections();
    launcher_.emplace(platform::Process::start(processSetup));
    EXPECT_TRUE(client::testing::eventually([&] { return connections() > connectedBefore; }))
        << "the launcher connects";
  }
  ~WaitingLauncher() {
    if (launcher_) launcher_->kill();
  }

  int finish() {
    launcher_->inputPipe().reset();
    std::optional<int> code = launcher_->waitFor(std::chrono::minutes(2));
    if (!code) launcher_->kill();
    launcher_.reset();
    return code.value_or(-1);
  }

 private:
  size_t connections() const {
    auto records = messagesOf(testing::readText(log_));
    return std::count_if(records.begin(), records.end(),
                         [](const std::string& r) { return r.starts_with("runWithConnection (RPC): "); });
  }
  fs::path log_;
  std::optional<platform::Process> launcher_;
};

TEST(ZelkLauncherMainSharedLog, TwoLaunchersAcrossARotationLoseNoRecord) {
  Workspace ws;
  fs::path log = ws / "out/zelk-launcher/log";
  ASSERT_EQ(ws.run({"exit:0"}).code, 0);  // starts the daemon
  fs::remove(log);
  ASSERT_EQ(ws.run({"exit:0"}).code, 0);
  std::vector<std::string> warm = testing::lines(testing::readText(log));  // what a command logs
  ASSERT_GE(warm.size(), 3u);
  size_t beforeTheCommand = 0;
  for (size_t i = 0; i + 1 < warm.size(); ++i) beforeTheCommand += warm[i].size() + 1;

  // The waiting launcher's last record before its command takes the log
  // past its bound; the second launcher then finds it past the bound.
  std::string earlier;
  for (int i = 0; earlier.size() < LauncherLog::kRotateBytes; ++i)
    earlier += "earlier record " + std::to_string(i) + "\n";
  earlier.resize(LauncherLog::kRotateBytes - beforeTheCommand + warm[warm.size() - 2].size() / 2);
  earlier.back() = '\n';
  ws.file("out/zelk-launcher/log", earlier);

  WaitingLauncher waiting(ws);
  ASSERT_EQ(ws.run({"exit:4"}).code, 4);
  EXPECT_EQ(waiting.finish(), 3);

  std::string kept = testing::readText(fs::path(log.string() + ".1"));
  ASSERT_THAT(kept, StartsWith(earlier));
  std::vector<std::string> waitingRecords = messagesOf(kept.substr(earlier.size()));
  EXPECT_EQ(waitingRecords.size(), warm.size() - 1) << kept.substr(earlier.size());
  EXPECT_THAT(waitingRecords.front(), StartsWith("launchOrConnectToServer: "));
  EXPECT_THAT(waitingRecords.back(), StartsWith("runWithConnection (RPC): "));
  std::vector<std::string> fresh = messagesOf(testing::readText(log));
  ASSERT_EQ(fresh.size(), warm.size() + 1) << testing::readText(log);
  EXPECT_THAT(fresh.front(), StartsWith("launchOrConnectToServer: "));
  EXPECT_THAT(std::vector(fresh.end() - 3, fresh.end()),
              ElementsAre(StartsWith("runWithConnection (RPC): "), "runWithConnection exit code: 4",
                          "runWithConnection exit code: 3"));
}

TEST(ZelkLauncherMainSharedLog, ALogDeletedDuringARunGetsTheRestOfItsRecords) {
  Workspace ws;
  fs::path log = ws / "out/zelk-launcher/log";
  ASSERT_EQ(ws.run({"exit:0"}).code, 0);
  WaitingLauncher waiting(ws);
  fs::remove_all(ws / "out/zelk-launcher");
  EXPECT_EQ(waiting.finish(), 3);
  EXPECT_THAT(messagesOf(testing::readText(log)), ElementsAre("runWithConnection exit code: 3"));
}

}  // namespace
}  // namespace zelk::launcher
