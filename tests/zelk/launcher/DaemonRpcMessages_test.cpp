#include <gtest/gtest.h>

#include "base/json/CompactStream.hpp"
#include "zelk/launcher/DaemonRpc.hpp"
#include "zelk/rpc/Peer.hpp"

namespace zelk::launcher::DaemonRpc {
namespace {

using rpc::testing::failureOf;
using Config = api::LauncherSubprocess::Config;

TEST(DaemonRpcMessages, InitializeIsWrittenWhole) {
  Initialize init{true, 812, "1.2.0", "/opt/jvm/25", {"-Xmx2g"}, {"compile"}, {{"HOME", "/home/u"}}, {}, {}};
  const std::string line =
      R"({"interactive":true,"clientPid":812,"clientZelkVersion":"1.2.0","clientJavaVersion":"/opt/jvm/25","clientJvmOpts":["-Xmx2g"],"args":["compile"],"env":{"HOME":"/home/u"},"userSpecifiedProperties":{},"zelkRepositories":[]})";
  EXPECT_EQ(json::write(init), line);
  EXPECT_EQ(json::read<Initialize>(line), init);
  EXPECT_EQ(
      json::write(Initialize{}),
      R"({"interactive":false,"clientPid":0,"clientZelkVersion":"","clientJavaVersion":"","clientJvmOpts":[],"args":[],"env":{},"userSpecifiedProperties":{},"zelkRepositories":[]})");
  std::string extra = line;
  extra.insert(1, R"("extra":[1,2],)");
  EXPECT_EQ(json::read<Initialize>(extra), init);
  EXPECT_EQ(
      failureOf([] {
        json::read<Initialize>(
            R"({"zelkRepositories":[],"interactive":true,"clientPid":1,"clientZelkVersion":"","clientJavaVersion":"","clientJvmOpts":[],"userSpecifiedProperties":{}})");
      }),
      "$ | missing keys in dictionary: args, env at index 0");
}

// The launcher streams its Initialize line: a large environment goes out in
// pieces, the bytes those of the whole line.
TEST(DaemonRpcMessages, InitializeStreamsAsWritten) {
  std::map<std::string, std::string> env;
  for (int i = 0; i < 3000; ++i)
    env["VAR_" + std::to_string(i)] = std::string(i % 50, 'a') + (i % 7 ? "" : "\xc3\xa9\"\n");
  Initialize init{false, 99, "1.2.0", "", {"-Dx=\xff"}, {"compile", "a b"}, std::move(env), {{"p", "q"}}, {"r"}};
  std::string streamed;
  size_t pieces = 0;
  json::CompactStream out([&](std::string_view piece) { streamed += piece, ++pieces; });
  json::stream(init, out);
  out.finish();
  EXPECT_EQ(streamed, json::write(init));
  EXPECT_GT(pieces, 1u);
}

TEST(DaemonRpcMessages, PidsAndExitCodesAsIntegers) {
  Initialize init;
  // Up to 2^53 a double holds each integer exactly, so the number is written bare. One more,
  // 9007199254740993, would be rounded by a reader that uses doubles, and is therefore written as
  // a string, as is the smallest 64-bit value.
  init.clientPid = int64_t{1} << 53;
  EXPECT_NE(json::write(init).find(R"("clientPid":9007199254740992,)"), std::string::npos);
  init.clientPid = (int64_t{1} << 53) + 1;
  EXPECT_NE(json::write(init).find(R"("clientPid":"9007199254740993",)"), std::string::npos);
  init.clientPid = INT64_MIN;
  EXPECT_NE(json::write(init).find(R"("clientPid":"-9223372036854775808",)"), std::string::npos);
  EXPECT_EQ(json::write(RunCommandResult{-1, ""}), R"({"exitCode":-1})");
  EXPECT_EQ(json::read<RunCommandResult>(R"({"exitCode":-1})").exitCode, -1);
}

TEST(DaemonRpcMessages, RunCommandAndItsResult) {
  EXPECT_EQ(json::write(ClientToServer{RunCommand{}}), R"({"$type":"RunCommand"})");
  EXPECT_EQ(json::read<ClientToServer>(R"({"$type":"zelk.launcher.DaemonRpc.ClientToServer.RunCommand"})"),
            ClientToServer{RunCommand{}});
  // A message without fields still accepts, and drops, keys it does not know.
  EXPECT_EQ(json::read<ClientToServer>(R"({"$type":"RunCommand","x":1})"), ClientToServer{RunCommand{}});
  EXPECT_EQ(json::write(RunCommandResult{7, ""}), R"({"exitCode":7})");
  EXPECT_EQ(json::write(RunCommandResult{3, "x"}), R"({"exitCode":3,"metadata":"x"})");
  // Only an empty metadata is left out; a single space is content and must be kept. A missing key
  // reads back as empty, so nothing is lost.
  EXPECT_EQ(json::write(RunCommandResult{0, " "}), R"({"exitCode":0,"metadata":" "})");
  EXPECT_EQ(json::read<RunCommandResult>(R"({"exitCode":7})"), (RunCommandResult{7, ""}));
  EXPECT_EQ(json::read<RunCommandResult>(R"({"other":[],"exitCode":7,"metadata":"m"})"), (RunCommandResult{7, "m"}));
  struct Case {
    std::string json;
    std::string failure;
  };
  // Tags are case-sensitive, and a bare string does not stand for the message even when it is a
  // valid tag.
  for (const Case& c : std::vector<Case>{
           {R"({"$type":"runcommand"})", "$ | invalid tag for tagged object: runcommand at index 0"},
           {R"({})", "$ | Missing key \"$type\" for tagged dictionary at index 0"},
           {R"("RunCommand")", "$ | expected dictionary got string at index 0"},
       })
    EXPECT_EQ(failureOf([&] { json::read<ClientToServer>(c.json); }), c.failure) << c.json;
  EXPECT_EQ(failureOf([] { json::read<RunCommandResult>(R"({"metadata":"x"})"); }),
            "$ | missing keys in dictionary: exitCode at index 0");
}

TEST(DaemonRpcMessages, DaemonRequestsRead) {
  Config git{{"git", "status"}, {}, "/tmp"};
  struct Case {
    std::string json;
    ServerToClient request;
  };
  for (
      const Case& c : std::vector<Case>{
          {R"({"$type":"RunSubprocess","config":{"cmd":["git","status"],"env":{},"cwd":"/tmp"}})", RunSubprocess{git}},
          {R"({"$type":"zelk.launcher.DaemonRpc.ServerToClient.RunSubprocess","config":{"cwd":"/tmp","env":[],"cmd":["git","status"]},"extra":1})",
           RunSubprocess{git}},
          {R"({"$type":"PollStdin"})", PollStdin{}},
          {R"({"extra":1,"$type":"GetTerminalDims"})", GetTerminalDims{}},
          {R"({"$type":"zelk.launcher.DaemonRpc.ServerToClient.GetTerminalDims"})", GetTerminalDims{}},
      }) {
    EXPECT_EQ(json::read<ServerToClient>(c.json), c.request) << c.json;
    EXPECT_EQ(json::read<ServerToClient>(json::write(c.request)), c.request);
  }
  EXPECT_EQ(json::write(ServerToClient{RunSubprocess{git}}),
            R"({"$type":"RunSubprocess","config":{"cmd":["git","status"],"env":{},"cwd":"/tmp"}})");
  EXPECT_EQ(json::write(ServerToClient{PollStdin{}}), R"({"$type":"PollStdin"})");
}

TEST(DaemonRpcMessages, ConfigDefaultsAndForms) {
  Config plain{{"git", "status"}, {{"TERM", "dumb"}}, "/tmp"};
  EXPECT_EQ(json::write(plain), R"({"cmd":["git","status"],"env":{"TERM":"dumb"},"cwd":"/tmp"})");
  // Each optional field differs from its default here, so all three appear in the text; the plain
  // config above shows none of them.
  Config full{{"less", "build.zelk"}, {}, "/tmp", 60000, true, false};
  const std::string fullJson =
      R"({"cmd":["less","build.zelk"],"env":{},"cwd":"/tmp","timeoutMillis":60000,"mergeErrIntoOut":true,"propagateEnv":false})";
  EXPECT_EQ(json::write(full), fullJson);
  EXPECT_EQ(json::read<Config>(fullJson), full);
  Config zero = plain;
  // 0 is not the default, which is -1. If it were left out, the reader would take the run as
  // having no time-out.
  zero.timeoutMillis = 0;
  EXPECT_EQ(json::write(zero), R"({"cmd":["git","status"],"env":{"TERM":"dumb"},"cwd":"/tmp","timeoutMillis":0})");
  // Too large for a bare number, so it is written as a string, and the reader must accept that
  // string for a numeric field.
  zero.timeoutMillis = INT64_MIN;
  EXPECT_NE(json::write(zero).find(R"("timeoutMillis":"-9223372036854775808")"), std::string::npos);
  EXPECT_EQ(json::read<Config>(json::write(zero)), zero);

  Config read = json::read<Config>(R"({"cmd":[],"env":{},"cwd":"/"})");
  EXPECT_EQ(read.timeoutMillis, -1);
  EXPECT_FALSE(read.mergeErrIntoOut);
  EXPECT_TRUE(read.propagateEnv);
  // The map may also come as a list of pairs. When a name occurs twice the later pair wins, so
  // LANG ends up as D.
  EXPECT_EQ(json::read<Config>(R"({"cmd":[],"env":[["LANG","C"],["TERM","dumb"],["LANG","D"]],"cwd":"/"})").env,
            (std::map<std::string, std::string>{{"LANG", "D"}, {"TERM", "dumb"}}));
}

TEST(DaemonRpcMessages, RequestReadFailures) {
  struct Case {
    std::string json;
    std::string failure;
  };
  const std::string cfg = R"({"$type":"RunSubprocess","config":)";  // the config starts at index 34
  for (const Case& c : std::vector<Case>{
           {R"({"$type":"pollstdin"})", "$ | invalid tag for tagged object: pollstdin at index 0"},
           {R"({"$type":"Stdout"})", "$ | invalid tag for tagged object: Stdout at index 0"},
           {R"("PollStdin")", "$ | expected dictionary got string at index 0"},
           {R"("Other")", "$ | invalid tag for tagged object: Other at index 0"},
           {R"({"$type":"RunSubprocess"})", "$ | missing keys in dictionary: config at index 0"},
           {cfg + R"({"env":{}})", "$['config'] | missing keys in dictionary: cmd, cwd at index 34"},
           {cfg + R"({})", "$['config'] | missing keys in dictionary: cmd, env, cwd at index 34"},
           {cfg + R"({"cmd":[],"env":{}})", "$['config'] | missing keys in dictionary: cwd at index 34"},
           {cfg + R"("x")", "$['config'] | expected dictionary got string at index 34"},
           {cfg + R"({"cmd":"ls","env":{},"cwd":"/"})",
            "$['config']['cmd'] | expected sequence got string at index 41"},
           {cfg + R"({"cmd":[],"env":1,"cwd":"/"})",
            "$['config']['env'] | expected map or sequence got number at index 50"},
           {cfg + R"({"cmd":[],"env":[["A"]],"cwd":"/"})",
            "$['config']['env'][0] | expected 2 items in sequence, found 1 at index 51"},
           {cfg + R"({"cmd":[],"env":{},"cwd":[]})", "$['config']['cwd'] | expected string got sequence at index 59"},
           {cfg + R"({"cmd":[{}],"env":{},"cwd":"/"})",
            "$['config']['cmd'][0] | expected string got dictionary at index 42"},
           {cfg + R"({"cmd":[],"env":{},"cwd":"/","timeoutMillis":[]})",
            "$['config']['timeoutMillis'] | expected number got sequence at index 79"},
           {cfg + R"({"cmd":[],"env":{},"cwd":"/","propagateEnv":1})",
            "$['config']['propagateEnv'] | expected boolean got number at index 78"},
           {cfg + R"({"cmd":[],"env":{},"cwd":null})", "$['config']['cwd'] | expected string got null at index 59"},
       })
    EXPECT_EQ(failureOf([&] { json::read<ServerToClient>(c.json + (c.json.starts_with(cfg) ? "}" : "")); }), c.failure)
        << c.json;
}

TEST(DaemonRpcMessages, Results) {
  EXPECT_EQ(json::write(SubprocessResult{143}), R"({"exitCode":143})");
  EXPECT_EQ(json::write(StdinResult{{104, 105, 10}, false}), R"({"bytes":[104,105,10]})");
  // The bytes are signed on the wire: 0xFF is written as -1 and 0x80 as -128.
  EXPECT_EQ(json::write(StdinResult{{-61, -1, -128}, false}), R"({"bytes":[-61,-1,-128]})");
  EXPECT_EQ(json::write(StdinResult{}), R"({"bytes":[]})");
  // The end mark is written only when true, whereas bytes appears even when empty.
  EXPECT_EQ(json::write(StdinResult{{}, true}), R"({"bytes":[],"eof":true})");
  EXPECT_EQ(json::read<StdinResult>(R"({"bytes":[-1,127]})"), (StdinResult{{-1, 127}, false}));
  EXPECT_EQ(json::write(TerminalDimsResult{120, 40}), R"({"width":120,"height":40})");
  // An unknown dimension is written as null and its key stays, so a reader can rely on both keys.
  EXPECT_EQ(json::write(TerminalDimsResult{std::nullopt, 40}), R"({"width":null,"height":40})");
  EXPECT_EQ(json::write(TerminalDimsResult{}), R"({"width":null,"height":null})");
  EXPECT_EQ(json::read<TerminalDimsResult>(R"({"height":40,"width":null})"), (TerminalDimsResult{std::nullopt, 40}));
}

}  // namespace
}  // namespace zelk::launcher::DaemonRpc
