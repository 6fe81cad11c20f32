// End-to-end runs of the zelk executable started with some of its standard
// descriptors closed, as cron, CI runners and service managers may start it:
// the daemon connection and the engine's streams must stay apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zelk/launcher/LauncherRun.hpp"

namespace zelk::launcher {
namespace {

using testing::Workspace;
using testing::ZelkRun;

// Runs `zelk args...` through a shell that closes descriptors as `closing`
// says (`<&-`, `>&-`, `2>&-`); a closed stream's file stays empty.
ZelkRun runClosing(const Workspace& ws, const std::string& closing, const std::vector<std::string>& args) {
  platform::ProcessSetup processSetup = ws.launcherSetup(args);
  processSetup.command.insert(processSetup.command.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + closing});
  return ws.runSetup(processSetup, "not for a closed standard input");
}

struct Case {
  std::string closing;
  std::vector<std::string> args;
  int code;
  std::string out;
  std::string err;
};

void expectRuns(const Workspace& ws, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    ZelkRun run = runClosing(ws, c.closing, c.args);
    EXPECT_EQ(run.code, c.code) << c.closing << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.closing;
    EXPECT_EQ(run.err, c.err) << c.closing;
  }
}

TEST(ZelkLauncherMainClosedStreams, TheDaemonConnectionNeverTakesAStandardDescriptor) {
  Workspace ws;
  expectRuns(ws, {
                     // The poll answers end of input at once; a subprocess reads nothing.
                     {"<&-",
                      {"print:in", "pollstdin", "subprocess:/bin/sh,-c,cat", "exit:4"},
                      4,
                      "in\nstdin: \nsubprocess exit: 0\n",
                      ""},
                     // Printing and then asking: the printed text is dropped, not sent to the daemon.
                     {">&-",
                      {"print:out", "termdims", "subprocess:/bin/sh,-c,echo child", "eprint:err", "exit:5"},
                      5,
                      "",
                      "err\n"},
                     {"2>&-",
                      {"eprint:err", "termdims", "subprocess:/bin/sh,-c,echo child >&2", "print:out", "exit:6"},
                      6,
                      "dims: nullxnull\nsubprocess exit: 0\nout\n",
                      ""},
                     {"<&- >&- 2>&-", {"print:out", "eprint:err", "pollstdin", "termdims", "exit:7"}, 7, "", ""},
                 });
}

TEST(ZelkLauncherMainClosedStreams, TheNoDaemonChildGetsAnEmptyInputAndDropsOutputForClosedStreams) {
  Workspace ws;
  expectRuns(ws, {
                     {"<&-", {"--no-daemon", "stdin", "exit:4"}, 4, "stdin: \n", ""},
                     {">&-", {"--no-daemon", "print:out", "eprint:err", "exit:5"}, 5, "", "err\n"},
                     {"2>&-", {"--no-daemon", "eprint:err", "print:out", "exit:6"}, 6, "out\n", ""},
                     {"<&- >&- 2>&-", {"--no-daemon", "stdin", "print:out", "eprint:err", "exit:7"}, 7, "", ""},
                 });
}

}  // namespace
}  // namespace zelk::launcher
