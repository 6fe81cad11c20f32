/*
 * Runs the launcher's default handlers for daemon requests against real processes and descriptors:
 * one starts a subprocess and reduces the outcome to an exit code, the other polls standard input.
 * Both work on the process's own descriptors 0, 1 and 2, so tests put files, pipes or sockets in
 * their place for the length of a scope. Output files are read after that scope has ended.
 * Descriptors and environment belong to the whole process, so these tests can't share it with
 * others running at the same time.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "zelk/api/TempFolder.hpp"

#include "platform/Descriptor.hpp"
#include "platform/Io.hpp"
#include "platform/Process.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/launcher/Redirected.hpp"

namespace zelk::launcher::DaemonRpc {
namespace {

namespace fs = std::filesystem;
using testing::Redirected;
using testing::StdinFrom;

// A file that can't be opened yields "" and no error.
std::string text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// O_CLOEXEC keeps this descriptor out of the programs started by the tests. The mode 0644 matters
// only together with O_CREAT.
platform::Descriptor openFile(const fs::path& file, int flags) {
  return platform::Descriptor(::open(file.c_str(), flags | O_CLOEXEC, 0644));
}

int runConfig(const api::LauncherSubprocess::Config& config) {
  return defaultRunSubprocessWithStreams()(RunSubprocess{config}).exitCode;
}

// A `timeout` of -1 means none; as the table below shows, 0 and other negative values stop the
// process instead of letting it run.
api::LauncherSubprocess::Config sh(const std::string& script, int64_t timeout = -1) {
  return {{"/bin/sh", "-c", script}, {}, "/", timeout};
}

TEST(RunSubprocessHandler, ExitCodesAndFailures) {
  struct Case {
    std::string what;
    api::LauncherSubprocess::Config config;
    std::vector<int> codes;  // any of these
  };
  // A process ended by a signal gives 128 plus its number: 143 for SIGTERM (15), 137 for SIGKILL
  // (9). Commands that can't be started give 1, with no exception. `exec` replaces the shell, so
  // the signal reaches `sleep` itself.
  for (const Case& c : std::vector<Case>{
           {"exit status", sh("exit 3"), {3}},
           {"relative cwd", {{"/bin/true"}, {}, "sub"}, {1}},
           {"missing program", {{"zelk-no-such-program"}, {}, "/"}, {1}},
           {"missing cwd", {{"/bin/true"}, {}, "/nonexistent/zelk"}, {1}},
           {"empty command", {{}, {}, "/"}, {1}},
           {"no time-out", sh("sleep 0.05; exit 4", -1), {4}},
           {"time-out 0", sh("exec sleep 5", 0), {143}},
           {"negative time-out", sh("exec sleep 5", -7), {143}},
           {"termination ignored",
            sh("trap '' TERM; sleep 5", 300),
            {137}},  // the time-out leaves the shell time to set its trap
           {"termination handled", sh("trap 'exit 9' TERM; sleep 5 & wait", 300), {9, 143}},
       })
    EXPECT_TRUE(std::count(c.codes.begin(), c.codes.end(), runConfig(c.config)) == 1) << c.what;
}

TEST(RunSubprocessHandler, TimeOutStopsTheWholeTree) {
  api::testing::TempFolder tmp;
  fs::path dir = tmp.mkdirs("tree");
  fs::path pidFile = dir / "grandchild";
  // The inner shell writes its process id and then becomes `sleep` under the same id, while `wait`
  // keeps the outer shell alive until the time-out.
  auto config = sh("sh -c 'echo $$ > " + pidFile.string() + "; exec sleep 30' & wait", 300);
  EXPECT_EQ(runConfig(config), 143);
  int grandchild = 0;
  std::ifstream(pidFile) >> grandchild;
  ASSERT_GT(grandchild, 0);
  // The grandchild may remain visible briefly after the handler returns, so its end is awaited for
  // about a second.
  for (int i = 0; i < 1000 && platform::isProcessAlive(grandchild); ++i) ::usleep(1000);
  EXPECT_FALSE(platform::isProcessAlive(grandchild));
}

TEST(RunSubprocessHandler, WorkingDirectoryIsNormalised) {
  api::testing::TempFolder tmp;
  fs::path dir = tmp.mkdirs("cwd");
  fs::create_directories(dir / "a");
  auto config = sh("pwd > out");
  // The path has "..", "." and a trailing slash; `pwd` must still print the plain folder, and the
  // relative "out" must land in it.
  config.cwd = (dir / "a" / ".." / "." / "").string();
  EXPECT_EQ(runConfig(config), 0);
  EXPECT_EQ(text(dir / "out"), dir.string() + "\n");
}

TEST(RunSubprocessHandler, EnvironmentRules) {
  api::testing::TempFolder tmp;
  fs::path dir = tmp.mkdirs("env");
  ::setenv("ZELK_HANDLER_TEST_INHERITED", "yes", 1);
  api::LauncherSubprocess::Config config{{"/usr/bin/env"}, {{"ZELK_X", "1"}}, "/"};
  platform::Descriptor out = openFile(dir / "inherited", O_WRONLY | O_CREAT | O_TRUNC);
  {
    // The scope gives descriptor 1 back before the checks, so the test framework's own messages
    // don't end up in the file.
    Redirected stdoutToFile(1, out.get());
    EXPECT_EQ(runConfig(config), 0);
  }
  EXPECT_NE(text(dir / "inherited").find("ZELK_HANDLER_TEST_INHERITED=yes\n"), std::string::npos);
  EXPECT_NE(text(dir / "inherited").find("ZELK_X=1\n"), std::string::npos);

  // Without propagation the child gets exactly `config.env`, which is empty now, so `env` prints
  // nothing. Its absolute path avoids any need for PATH.
  config.propagateEnv = false;
  config.env.clear();
  platform::Descriptor empty = openFile(dir / "empty", O_WRONLY | O_CREAT | O_TRUNC);
  {
    Redirected stdoutToFile(1, empty.get());
    EXPECT_EQ(runConfig(config), 0);
  }
  EXPECT_EQ(text(dir / "empty"), "");
}

TEST(RunSubprocessHandler, StreamsAreTheLaunchersOwnAndErrorMayMerge) {
  api::testing::TempFolder tmp;
  fs::path dir = tmp.mkdirs("streams");
  std::ofstream(dir / "in") << "typed";
  platform::Descriptor in = openFile(dir / "in", O_RDONLY);
  platform::Descriptor out = openFile(dir / "out", O_WRONLY | O_CREAT | O_TRUNC);
  platform::Descriptor err = openFile(dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
  auto config = sh("cat; echo; echo to-err >&2");
  {
    StdinFrom input(in.get());
    Redirected output(1, out.get());
    Redirected error(2, err.get());
    EXPECT_EQ(runConfig(config), 0);
    // The second run shares the input's file offset, already at the end, so `cat` adds nothing. It
    // appends "\nto-err\n" to the first run's "typed\n", and the error file keeps its single line.
    config.mergeErrIntoOut = true;
    EXPECT_EQ(runConfig(config), 0);
  }
  EXPECT_EQ(text(dir / "out"), "typed\n\nto-err\n");
  EXPECT_EQ(text(dir / "err"), "to-err\n");
}

StdinResult poll() { return defaultPollStdin(); }

std::vector<int8_t> bytesOf(const std::string& s) { return std::vector<int8_t>(s.begin(), s.end()); }

TEST(PollStdin, Pipes) {
  platform::Pipe pipe = platform::Pipe::make();
  StdinFrom input(pipe.read.get());
  EXPECT_EQ(poll(), (StdinResult{{}, false}));  // nothing pending, nothing consumed
  // Larger than one poll takes: 4096 bytes come first, then the remaining 904. The byte 0xC3 is
  // 195 unsigned and -61 as the signed value a StdinResult holds.
  std::string data(5000, 'x');
  data[0] = '\xC3';
  ASSERT_TRUE(platform::writeAll(pipe.write.get(), data));
  StdinResult first = poll();
  EXPECT_EQ(first.bytes.size(), 4096u);
  EXPECT_EQ(first.bytes[0], -61);
  EXPECT_FALSE(first.eof);
  EXPECT_EQ(poll(), (StdinResult{std::vector<int8_t>(904, 'x'), false}));
  EXPECT_EQ(poll(), (StdinResult{{}, false}));
  ASSERT_TRUE(platform::writeAll(pipe.write.get(), "tail"));
  // Bytes left in the pipe are still delivered with `eof` false; the end is reported by the next
  // poll, which finds nothing.
  pipe.write.reset();
  EXPECT_EQ(poll(), (StdinResult{bytesOf("tail"), false}));
  EXPECT_EQ(poll(), (StdinResult{{}, true}));  // the writer has gone
}

TEST(PollStdin, RegularFileClosedDescriptorAndOthers) {
  api::testing::TempFolder tmp;
  fs::path dir = tmp.mkdirs("poll");
  std::ofstream(dir / "ten") << "0123456789";
  platform::Descriptor file = openFile(dir / "ten", O_RDONLY);
  {
    StdinFrom input(file.get());
    EXPECT_EQ(poll(), (StdinResult{bytesOf("0123456789"), false}));
    // The end of a file is reported by the poll after its last bytes, and again by later ones.
    EXPECT_EQ(poll(), (StdinResult{{}, true}));
    EXPECT_EQ(poll(), (StdinResult{{}, true}));
  }
  {
    // Descriptor 0 being closed counts as the end of input, not as a failure.
    StdinFrom closed(-1);
    EXPECT_EQ(poll(), (StdinResult{{}, true}));
  }
  {
    platform::SocketPair sockets = platform::SocketPair::make();
    StdinFrom input(sockets.first.get());
    EXPECT_EQ(poll(), (StdinResult{{}, false}));
    // Ends the peer's sending direction while its descriptor stays open, which is enough for the
    // end to be seen.
    platform::shutdownOutput(sockets.second.get());
    EXPECT_EQ(poll(), (StdinResult{{}, true}));
  }
}

// A writer that stays connected and sends one byte at a time: however a
// poll falls between its writes, it must never take the writer for gone.
TEST(PollStdin, AWriterThatTricklesBytesIsNeverTakenForGone) {
  using namespace std::chrono_literals;
  for (bool socket : {false, true}) {
    platform::Descriptor readEnd, writeEnd;
    if (socket) {
      platform::SocketPair pair = platform::SocketPair::make();
      readEnd = std::move(pair.first);
      writeEnd = std::move(pair.second);
    } else {
      platform::Pipe pipe = platform::Pipe::make();
      readEnd = std::move(pipe.read);
      writeEnd = std::move(pipe.write);
    }
    StdinFrom input(readEnd.get());
    // `stop` asks the writer to finish; `stopped` says it is past its last write. Joining straight
    // after `stop` could hang on a writer blocked in a full pipe, so polling goes on until
    // `stopped`.
    std::atomic<bool> stop{false}, stopped{false};
    std::thread writer([&] {
      while (!stop) platform::writeAll(writeEnd.get(), "x");
      stopped = true;
    });
    size_t polls = 0, falseEnds = 0, bytes = 0;
    for (auto until = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < until; ++polls) {
      StdinResult result = poll();
      // `eof` adds 0 or 1, so one false end among all the polls fails the test.
      falseEnds += result.eof;
      bytes += result.bytes.size();
    }
    stop = true;
    while (!stopped) poll();  // a full pipe would hold the writer
    writer.join();
    EXPECT_EQ(falseEnds, 0u) << (socket ? "socket" : "pipe") << ": " << polls << " polls, " << bytes << " bytes";
    // Guards against an empty success in which the writer never delivered anything.
    EXPECT_GT(bytes, 0u);
  }
}

}  // namespace
}  // namespace zelk::launcher::DaemonRpc
