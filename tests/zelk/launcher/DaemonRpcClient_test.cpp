/*
 * Plays the daemon's side of the line-based JSON protocol against a real launcher client. A test
 * queues the daemon's lines first and then calls `apply`, which writes the request, serves the
 * queued lines in order and returns on the Response, so no second thread is needed. The sinks and
 * the subprocess handler record into one shared list, which makes their relative order checkable.
 * `answers` comes last, since it closes the launcher's side before collecting what was written.
 */
#include <gtest/gtest.h>

#include "platform/Descriptor.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/launcher/Redirected.hpp"
#include "zelk/rpc/Peer.hpp"

namespace zelk::launcher::DaemonRpc {
namespace {

using rpc::testing::failureOf;
using rpc::testing::Peer;

// These values and the text of `kInitLine` must change together.
const Initialize kInit{false, 812, "1.2.0", "", {}, {"compile"}, {}, {}, {}};
// Empty lists, maps and strings are written out, not dropped, and the field order is part of the
// comparison.
const std::string kInitLine =
    R"({"interactive":false,"clientPid":812,"clientZelkVersion":"1.2.0","clientJavaVersion":"","clientJvmOpts":[],"args":["compile"],"env":{},"userSpecifiedProperties":{},"zelkRepositories":[]})";
const std::string kAskLine = R"({"$type":"Ask","data":{"$type":"RunCommand"}})";

// A daemon connection whose launcher side records what reaches its sinks and
// its subprocess handler.
struct Connection {
  // Declared before `client`, so it is destroyed after it and the client's reader and writer don't
  // outlive their peer.
  Peer daemon;
  std::vector<std::string> seen;
  // The client reaches this member through `this` at each request, so a test can replace it. The
  // same capture means a Connection must stay where it was built.
  RunSubprocessHandler runSubprocess = [this](const RunSubprocess& r) {
    seen.push_back("run " + r.config.cmd.at(0));
    return SubprocessResult{7};
  };
  std::unique_ptr<Client> client;

  Connection() = default;
  void connect() {
    // Builds a sink that tags each message with its stream, as in "out one"; a message that isn't
    // a Print is recorded as "flush".
    auto sink = [this](const char* stream) {
      return [this, stream](const rpc::RpcConsole::Message& m) {
        auto* print = std::get_if<rpc::RpcConsole::Print>(&m);
        seen.push_back(std::string(stream) + " " + (print ? *print->s : "flush"));
      };
    };
    client = createClient(kInit, daemon.launcherReader(), daemon.launcherWriter(), sink("out"), sink("err"),
                          [this](const RunSubprocess& r) { return runSubprocess(r); });
  }
  // Lines the launcher wrote after the initial message and the request.
  std::vector<std::string> answers() {
    // Ends the launcher's output so that the loop below runs out of lines; with the side still
    // open, `receive` could wait for more.
    daemon.closeLauncherSide();
    std::vector<std::string> lines;
    while (auto line = daemon.receive()) lines.push_back(*line);
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.at(0), kInitLine);
    EXPECT_EQ(lines.at(1), kAskLine);
    return std::vector<std::string>(lines.begin() + 2, lines.end());
  }
};

// The daemon has sent nothing at this point, so the initial message can't depend on hearing from
// it.
TEST(DaemonRpcClient, WritesTheInitialMessageFirstAndWaitsForNothing) {
  Connection c;
  c.connect();
  EXPECT_EQ(c.daemon.receive(), kInitLine);
}

TEST(DaemonRpcClient, OnlyTheFinalResponse) {
  Connection c;
  c.connect();
  // A Response's data is a pair: 1 and the result for success, 0 and the failure otherwise. The
  // unknown key "more" is ignored.
  c.daemon.send(R"({"$type":"Response","data":[1,{"exitCode":3,"metadata":"m","more":1}]})"
                "\n");
  EXPECT_EQ(c.client->apply(RunCommand{}), (RunCommandResult{3, "m"}));
  EXPECT_TRUE(c.answers().empty());
  c.client->close();
}

TEST(DaemonRpcClient, ServesRequestsAndRelaysOutputInOrderWhileWaiting) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The write end stays open throughout, so the second PollStdin finds an empty pipe, not its end.
  // The first one gets "hi\n" as bytes 104, 105, 10.
  platform::Descriptor readEnd(fds[0]), writeEnd(fds[1]);
  ASSERT_EQ(::write(writeEnd.get(), "hi\n", 3), 3);
  testing::StdinFrom stdinPipe(readEnd.get());

  Connection c;
  c.connect();
  // The script also holds a Log line, a blank line and a line ending in \r\n: the first reaches no
  // sink and the other two do no harm.
  c.daemon.send(R"({"$type":"Stdout","msg":{"$type":"Print","s":"one"}})"
                "\n"
                R"({"$type":"Log","message":{"$type":"Info","s":"dropped"}})"
                "\n"
                R"({"$type":"Stderr","msg":{"$type":"Print","s":"two"}})"
                "\n"
                "\n"
                R"({"$type":"Stderr","msg":"Flush"})"
                "\r\n"
                R"({"$type":"Ask","data":{"$type":"RunSubprocess","config":{"cmd":["git"],"env":{},"cwd":"/"}}})"
                "\n"
                R"({"$type":"Stdout","msg":{"$type":"Print","s":"three"}})"
                "\n"
                R"({"$type":"Ask","data":{"$type":"PollStdin"}})"
                "\n"
                R"({"$type":"Ask","data":{"$type":"PollStdin"}})"
                "\n"
                R"({"$type":"Response","data":[1,{"exitCode":0}]})"
                "\n");
  EXPECT_EQ(c.client->apply(RunCommand{}).exitCode, 0);
  // "run git" standing before "out three" shows that a request is served before later output is
  // relayed.
  EXPECT_EQ(c.seen, (std::vector<std::string>{"out one", "err two", "err flush", "run git", "out three"}));
  EXPECT_EQ(c.answers(), (std::vector<std::string>{R"({"$type":"Response","data":[1,{"exitCode":7}]})",
                                                   R"({"$type":"Response","data":[1,{"bytes":[104,105,10]}]})",
                                                   R"({"$type":"Response","data":[1,{"bytes":[]}]})"}));
}

// The failure travels as data with its Java class name and whole message, and the client keeps
// reading until the Response with exit code 5.
TEST(DaemonRpcClient, AFailingHandlerIsAnsweredWithItsFailureAndTheWaitGoesOn) {
  Connection c;
  c.runSubprocess = [](const RunSubprocess&) -> SubprocessResult { throw lang::IOException("boom: twice"); };
  c.connect();
  c.daemon.send(R"({"$type":"Ask","data":{"$type":"RunSubprocess","config":{"cmd":["x"],"env":{},"cwd":"/"}}})"
                "\n"
                R"({"$type":"Response","data":[1,{"exitCode":5}]})"
                "\n");
  EXPECT_EQ(c.client->apply(RunCommand{}).exitCode, 5);
  EXPECT_EQ(
      c.answers(),
      std::vector<std::string>{
          R"({"$type":"Response","data":[0,{"exceptions":[{"clsName":"java.io.IOException","msg":"boom: twice","stack":[]}]}]})"});
}

// An OutOfMemoryError isn't turned into an answer: it leaves `apply` as it is and nothing more is
// written to the daemon.
TEST(DaemonRpcClient, AFatalHandlerFailureLeavesUnanswered) {
  Connection c;
  c.runSubprocess = [](const RunSubprocess&) -> SubprocessResult { throw lang::OutOfMemoryError("gone"); };
  c.connect();
  c.daemon.send(R"({"$type":"Ask","data":{"$type":"RunSubprocess","config":{"cmd":["x"],"env":{},"cwd":"/"}}})"
                "\n");
  EXPECT_THROW(c.client->apply(RunCommand{}), lang::OutOfMemoryError);
  EXPECT_TRUE(c.answers().empty());
}

TEST(DaemonRpcClient, AFailureAnswerIsThrownAsTheRebuiltChain) {
  Connection c;
  c.connect();
  // The chain runs from the outermost exception inwards, each entry being the cause of the one
  // before. An optional file name is a list of at most one element.
  c.daemon.send(
      R"({"$type":"Response","data":[0,{"exceptions":[{"clsName":"zelk.Boom","msg":"outer","stack":[{"declaringClass":"a.B","methodName":"m","fileName":["B.java"],"lineNumber":3}]},{"clsName":"java.io.IOException","msg":null,"stack":[]}]}]})"
      "\n");
  try {
    c.client->apply(RunCommand{});
    FAIL();
  } catch (const api::daemon::Result::SerializedException& e) {
    EXPECT_EQ(e.info().clsName, "zelk.Boom");
    EXPECT_EQ(e.message(), "outer");
    EXPECT_EQ(e.stackTrace().at(0).fileName, "B.java");
    ASSERT_TRUE(e.cause());
    // `cause` hands out a more general exception type, so `info` needs the cast.
    const auto* cause = dynamic_cast<const api::daemon::Result::SerializedException*>(e.cause().get());
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->info().clsName, "java.io.IOException");
    EXPECT_FALSE(cause->cause());
  }
}

TEST(DaemonRpcClient, FailuresThatEndTheWait) {
  struct Case {
    std::string lines;
    std::string failure;
  };
  // Parse failures give the JSON path and the offset of the offending value in its line. In the
  // Shutdown case, {"$type":"Ask","data": fills offsets 0 to 21, so the inner object starts at 22.
  for (const Case& k : std::vector<Case>{
           {R"({"$type":"Stdout","msg":{"$type":"Print","s":"x"}})"
            "\n",
            "java.lang.IllegalStateException: Zelk daemon terminated unexpectedly. Connection DaemonRpcClient"},
           {"", "java.lang.IllegalStateException: Zelk daemon terminated unexpectedly. Connection DaemonRpcClient"},
           {R"({"$type":"Response","data":[0,{"exceptions":[]}]})"
            "\n",
            "java.lang.RuntimeException: causeChain must be non-empty"},
           {R"({"$type":"Ask","data":{"$type":"Shutdown"}})"
            "\n",
            "$['data'] | invalid tag for tagged object: Shutdown at index 22"},
           {R"({"$type":"Response","data":[1,{"metadata":""}]})"
            "\n",
            "$['data'][1] | missing keys in dictionary: exitCode at index 30"},
           {R"({"$type":"Ping"})"
            "\n",
            "$ | invalid tag for tagged object: Ping at index 0"},
           {R"({"$type":"Response","data":null})"
            "\n",
            "java.lang.IllegalStateException: No case for a Response line without its payload"},
           {R"({"$type":"Stdout","msg":null})"
            "\n",
            "java.lang.IllegalStateException: No case for a Stdout line without its payload"},
       }) {
    Connection c;
    c.connect();
    c.daemon.send(k.lines);
    // Lines already sent are still read after the hang-up, so only the first two cases fail on the
    // end of the connection.
    c.daemon.hangUp();
    EXPECT_EQ(failureOf([&] { c.client->apply(RunCommand{}); }), k.failure) << k.lines;
    // A bad line is reported to the caller alone; the daemon gets no answer.
    EXPECT_TRUE(c.answers().empty()) << k.lines;
  }
}

}  // namespace
}  // namespace zelk::launcher::DaemonRpc
