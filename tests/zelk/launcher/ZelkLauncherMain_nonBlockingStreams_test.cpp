// End-to-end runs of the zelk executable whose standard output and error are
// a pipe that another process has made non-blocking, as some terminal
// multiplexers and task runners leave it, with a reader slower than the
// launcher: every byte must arrive, in order, and the exit code stay the
// engine's.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::HasSubstr;
using testing::Workspace;
namespace fs = std::filesystem;

struct Captured {
  int code = -1;
  std::string text;  // standard output and error as one stream
};

int waitForLauncher(platform::Process& launcher) {
  std::optional<int> code = launcher.waitFor(std::chrono::minutes(2));
  if (code) return *code;
  launcher.kill();
  ADD_FAILURE() << "zelk did not end";
  return launcher.waitFor();
}

// The run with both streams into one regular file: what is to arrive.
Captured intoAFile(const Workspace& ws, const std::vector<std::string>& args, const fs::path& file) {
  platform::ProcessSetup processSetup = ws.launcherSetup(args);
  processSetup.input = platform::Redirect::null();
  processSetup.output = platform::Redirect::writeTo(file);
  processSetup.mergeErrorIntoOutput = true;
  platform::Process launcher = platform::Process::start(processSetup);
  int code = waitForLauncher(launcher);
  return {code, testing::readText(file)};
}

// The run with both streams into one non-blocking pipe that is full when the
// launcher starts; the reader takes 4 KiB a millisecond once 200 ms have passed.
Captured intoAFullNonBlockingPipe(const Workspace& ws, const std::vector<std::string>& args) {
  platform::Pipe pipe = platform::Pipe::make();
  ::fcntl(pipe.write.get(), F_SETFL, ::fcntl(pipe.write.get(), F_GETFL) | O_NONBLOCK);
  const std::string fill(4096, '#');
  size_t filled = 0;
  for (ssize_t n; (n = ::write(pipe.write.get(), fill.data(), fill.size())) > 0;) filled += static_cast<size_t>(n);
  EXPECT_EQ(errno, EAGAIN);

  platform::ProcessSetup processSetup = ws.launcherSetup(args);
  processSetup.input = platform::Redirect::null();
  processSetup.output = platform::Redirect::descriptor(pipe.write.get());
  processSetup.mergeErrorIntoOutput = true;
  platform::Process launcher = platform::Process::start(processSetup);
  pipe.write.reset();

  std::string read;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe.read.get(), buffer, sizeof buffer)) > 0;) {
      read.append(buffer, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int code = waitForLauncher(launcher);
  reader.join();
  EXPECT_EQ(read.substr(0, filled), std::string(filled, '#'));
  return {code, read.substr(std::min(filled, read.size()))};
}

TEST(ZelkLauncherMainNonBlockingStreams, EveryByteArrivesInOrderWithTheEnginesExitCode) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    int code;
    std::string part;  // of what arrives
  };
  const Case cases[] = {
      {"the daemon's console",
       {"print:first", "bigprint:1", "eprint:between", "bigprint:1", "print:last", "exit:7"},
       {},
       7,
       "\nbetween\n"},
      {"the BSP note, then the daemon's console", {"--bsp", "bigprint:1", "exit:3"}, {}, 3, "Zelk is running in BSP"},
      {"the daemon's failure report",
       {"failchain:3000"},
       {},
       1,
       "Caused by: zelk.api.daemon.Result$SerializedException: link 2999\n"},
      {"the no-daemon road's failure report",
       {"--no-daemon"},
       {{".zelk-opts", "$ZELK_TEST_NO_SUCH_VARIABLE\n"}},
       1,
       "\n\nZelk launcher failed. See out/zelk-launcher/log for details.\n"},
      {"a user error",
       {"--no-daemon"},
       {{"build.zelk", "//| zelk-jvm-version: [\n"}},
       1,
       "Failed parsing build header: "},
      {"an unhandled failure",
       {"--bsp"},
       {{"build.zelk", "//| zelk-jvm-version: system\n//|zelk-separate-bsp-output-dir: true\n"}},
       1,
       "Exception in thread \"main\" zelk.api.daemon.ZelkException: "},
  };
  for (const Case& c : cases) {
    Workspace ws;
    for (const auto& [name, content] : c.files) ws.file(name, content);
    Captured expected = intoAFile(ws, c.args, ws.home() / "expected");
    ASSERT_EQ(expected.code, c.code) << c.name << ": " << expected.text.substr(0, 2000);
    ASSERT_THAT(expected.text, HasSubstr(c.part)) << c.name;
    Captured arrived = intoAFullNonBlockingPipe(ws, c.args);
    EXPECT_EQ(arrived.code, c.code) << c.name;
    EXPECT_EQ(arrived.text.size(), expected.text.size()) << c.name;
    EXPECT_TRUE(arrived.text == expected.text) << c.name << ": " << arrived.text.substr(0, 2000);
    ws.stopDaemons();
  }
}

}  // namespace
}  // namespace zelk::launcher
