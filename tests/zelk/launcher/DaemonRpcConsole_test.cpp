// The client relaying the daemon's console through streams that hold output
// back: nothing may be seen later than the launcher could show it.
#include <gtest/gtest.h>

#include <thread>

#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/rpc/ConsoleCapture.hpp"
#include "zelk/rpc/Peer.hpp"

namespace zelk::launcher::DaemonRpc {
namespace {

using rpc::testing::ConsoleCapture;
using rpc::testing::failureOf;
using rpc::testing::Peer;

// `text` goes into the JSON unescaped, so callers write "\\n" for a newline in the output; a raw
// newline would split the protocol line.
std::string out(const std::string& text) {
  return R"({"$type":"Stdout","msg":{"$type":"Print","s":")" + text + "\"}}\n";
}
std::string err(const std::string& text) {
  return R"({"$type":"Stderr","msg":{"$type":"Print","s":")" + text + "\"}}\n";
}
const std::string kDone = R"({"$type":"Response","data":[1,{"exitCode":0}]})"
                          "\n";

// A daemon connection whose console is a ConsoleCapture.
struct ConsoleConnection {
  // The peer and the console come before `client`, because its callbacks and streams refer to them
  // until it is destroyed.
  Peer daemon;
  ConsoleCapture console;
  std::vector<std::string> seenBySubprocesses;
  std::unique_ptr<Client> client;

  ConsoleConnection() {
    client = createClient(
        Initialize{}, daemon.launcherReader(), daemon.launcherWriter(),
        [this](const rpc::RpcConsole::Message& m) { console.streams().toStdout(m); },
        [this](const rpc::RpcConsole::Message& m) { console.streams().toStderr(m); },
        [this](const RunSubprocess&) {
          // Takes a snapshot of what has really been written when the subprocess would start.
          seenBySubprocesses.push_back(console.written());
          return SubprocessResult{0};
        },
        [this] { console.streams().flush(); });
  }
};

TEST(DaemonRpcConsole, KeepsTheOrderOfBothStreamsAndIsOutWhenTheAnswerArrives) {
  ConsoleConnection c;
  // "four " and "five\n" arrive as separate prints of one line, and stderr text falls between
  // stdout lines, so both joining and ordering are tested.
  c.daemon.send(out("one\\n") + out("two\\n") + err("three\\n") + out("four ") + out("five\\n") +
                R"({"$type":"Stdout","msg":{"$type":"Print","s":"caf\u00e9\n"}})"
                "\n" +
                err("six\\n") + kDone);
  EXPECT_EQ(c.client->apply(RunCommand{}).exitCode, 0);
  EXPECT_EQ(c.console.written(), "one\ntwo\nthree\nfour five\ncaf\xc3\xa9\nsix\n");
}

TEST(DaemonRpcConsole, OutputIsOutBeforeAnyDaemonRequestIsServed) {
  ConsoleConnection c;
  const std::string ask =
      R"({"$type":"Ask","data":{"$type":"RunSubprocess","config":{"cmd":["x"],"env":{},"cwd":"/"}}})"
      "\n";
  // The prompt has no newline, so pushing output out at line ends alone would leave it unseen when
  // the subprocess starts.
  c.daemon.send(out("compiling\\n") + err("Password: ") + ask + out("more\\n") + ask + kDone);
  c.client->apply(RunCommand{});
  EXPECT_EQ(c.seenBySubprocesses, (std::vector<std::string>{"compiling\nPassword: ", "compiling\nPassword: more\n"}));
}

TEST(DaemonRpcConsole, OutputIsOutWhileTheClientWaitsForTheDaemon) {
  ConsoleConnection c;
  // With no Response queued, `apply` has to block after relaying these two lines.
  c.daemon.send(out("working...\\n") + err("still working"));
  bool seenWhileWaiting = false;
  std::thread daemon([&] {
    // The answer is sent only after this wait, so output held back until the answer would not be
    // seen in time.
    seenWhileWaiting = c.console.waitFor("working...\nstill working");
    c.daemon.send(kDone);
  });
  c.client->apply(RunCommand{});
  // The join must precede the check: `seenWhileWaiting` is a plain bool written by the other
  // thread.
  daemon.join();
  EXPECT_TRUE(seenWhileWaiting);
}

TEST(DaemonRpcConsole, OutputIsOutWhenTheConnectionEndsEarly) {
  ConsoleConnection c;
  c.daemon.send(out("last words\\n"));
  c.daemon.hangUp();
  EXPECT_EQ(failureOf([&] { c.client->apply(RunCommand{}); }),
            "java.lang.IllegalStateException: Zelk daemon terminated unexpectedly. Connection DaemonRpcClient");
  // The failure thrown by `apply` doesn't cost the output that came before it.
  EXPECT_EQ(c.console.written(), "last words\n");
}

}  // namespace
}  // namespace zelk::launcher::DaemonRpc
