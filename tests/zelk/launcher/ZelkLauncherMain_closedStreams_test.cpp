// End-to-end runs of the zelk executable started with some of its standard
// descriptors closed, as cron, CI runners and service managers may start it:
// the daemon connection and the engine's streams must stay apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Workspace;
using testing::ZelkRun;
namespace fs = std::filesystem;

// Runs `zelk args...` through a shell that closes descriptors as `closing`
// says (`<&-`, `>&-`, `2>&-`); a closed stream's file stays empty.
ZelkRun runClosing(const Workspace& ws, const fs::path& io, const std::string& closing,
                   const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  platform::ProcessSpec processSpec = ws.launcherSpec(args, env);
  processSpec.command.insert(processSpec.command.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + closing});
  fs::create_directories(io);
  std::ofstream(io / "stdin") << "not for a closed standard input";
  processSpec.input = platform::Redirect::readFrom(io / "stdin");
  processSpec.output = platform::Redirect::writeTo(io / "stdout");
  processSpec.error = platform::Redirect::writeTo(io / "stderr");
  platform::Process child = platform::Process::start(processSpec);
  std::optional<int> code = child.waitFor(std::chrono::seconds(30));
  if (!code) {
    child.kill();
    code = child.waitFor();
    ADD_FAILURE() << "zelk " << closing << " did not end within 30 seconds";
  }
  return ZelkRun{*code, testing::readText(io / "stdout"), testing::readText(io / "stderr")};
}

struct Case {
  std::string closing;
  std::vector<std::string> args;
  int code;
  std::string out;
  std::string err;
};

void expectRuns(const Workspace& ws, const fs::path& io, const std::vector<Case>& cases) {
  int n = 0;
  for (const Case& c : cases) {
    ZelkRun run = runClosing(ws, io / std::to_string(++n), c.closing, c.args);
    EXPECT_EQ(run.code, c.code) << c.closing << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.closing;
    EXPECT_EQ(run.err, c.err) << c.closing;
  }
}

TEST(ZelkLauncherMainClosedStreams, TheDaemonConnectionNeverTakesAStandardDescriptor) {
  Workspace ws;
  expectRuns(ws, ws / "io",
             {
                 // The poll answers end of input at once; a subprocess reads nothing.
                 {"<&-", {"print:in", "pollstdin", "subprocess:/bin/sh,-c,cat", "exit:4"}, 4,
                  "in\nstdin: \nsubprocess exit: 0\n", ""},
                 // Printing and then asking: the printed text is dropped, not sent to the daemon.
                 {">&-", {"print:out", "termdims", "subprocess:/bin/sh,-c,echo child", "eprint:err", "exit:5"}, 5,
                  "", "err\n"},
                 {"2>&-", {"eprint:err", "termdims", "subprocess:/bin/sh,-c,echo child >&2", "print:out", "exit:6"}, 6,
                  "dims: nullxnull\nsubprocess exit: 0\nout\n", ""},
                 {"<&- >&- 2>&-", {"print:out", "eprint:err", "pollstdin", "termdims", "exit:7"}, 7, "", ""},
             });
}

TEST(ZelkLauncherMainClosedStreams, TheNoDaemonChildGetsAnEmptyInputAndDropsOutputForClosedStreams) {
  Workspace ws;
  expectRuns(ws, ws / "io",
             {
                 {"<&-", {"--no-daemon", "stdin", "exit:4"}, 4, "stdin: \n", ""},
                 {">&-", {"--no-daemon", "print:out", "eprint:err", "exit:5"}, 5, "", "err\n"},
                 {"2>&-", {"--no-daemon", "eprint:err", "print:out", "exit:6"}, 6, "out\n", ""},
                 {"<&- >&- 2>&-", {"--no-daemon", "stdin", "print:out", "eprint:err", "exit:7"}, 7, "", ""},
             });
}

}  // namespace
}  // namespace zelk::launcher
