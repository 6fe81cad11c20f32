#include "zelk/api/OneOrMore.hpp"

#include <gtest/gtest.h>

#include "base/json/Record.hpp"
#include "zelk/api/LauncherSubprocess.hpp"

namespace zelk::api {
namespace {

using Texts = OneOrMore<std::string>;

// The format is built on the first call and shared by later ones.
const JsonFormat<Texts>& textsRw() {
  static const auto rw = Texts::rw(JsonFormat<std::string>::derived());
  return rw;
}

TEST(OneOrMore, ReadsOneItemOrAnArray) {
  EXPECT_EQ(textsRw().readText(R"("-Xmx1g")"), Texts{{"-Xmx1g"}});
  EXPECT_EQ(textsRw().readText(R"(["a","b"])"), (Texts{{"a", "b"}}));
  EXPECT_EQ(textsRw().readText("[]"), Texts{});
  EXPECT_EQ(json::read<Texts>(R"("x")"), Texts{{"x"}});
}

TEST(OneOrMore, AFailingMemberFailsTheWholeRead) {
  try {
    textsRw().readText(R"(["a",{}])");
    FAIL();
  } catch (const json::TraceException& e) {
    // The object at index 1 is not a string. The message is the path to that member, and the good
    // "a" before it is not returned.
    EXPECT_EQ(e.message(), "$[1]");
  }
  EXPECT_THROW(textsRw().readText("{}"), json::TraceException);
}

TEST(OneOrMore, IsAlwaysWrittenAsAnArray) {
  EXPECT_EQ(textsRw().writeText(Texts{{"x"}}), R"(["x"])");
  EXPECT_EQ(textsRw().writeText(Texts{}), "[]");
  EXPECT_EQ(textsRw().readText(textsRw().writeText(Texts{{"x"}})), Texts{{"x"}});
  EXPECT_EQ(json::write(Texts{{"a", "b"}}), R"(["a","b"])");
}

using Config = LauncherSubprocess::Config;

TEST(LauncherSubprocessConfig, Equality) {
  Config a{.cmd = {"ls", "-l"}, .env = {{"A", "1"}, {"B", "2"}}, .cwd = "/tmp"};
  // The order of env entries does not count for equality, whereas the order of cmd below does.
  Config reordered{.cmd = {"ls", "-l"}, .env = {{"B", "2"}, {"A", "1"}}, .cwd = "/tmp"};
  EXPECT_EQ(a, reordered);
  Config cmdOrder = a;
  cmdOrder.cmd = {"-l", "ls"};
  EXPECT_NE(a, cmdOrder);
  Config zeroTimeout = a;
  // The default is -1, so 0 is a value of its own and not another way to say "not set".
  zeroTimeout.timeoutMillis = 0;
  EXPECT_NE(a, zeroTimeout);
}

TEST(LauncherSubprocessConfig, JsonLeavesOutDefaultsInFieldOrder) {
  Config defaults{.cmd = {"git", "status"}, .env = {{"TERM", "dumb"}}, .cwd = "/tmp"};
  EXPECT_EQ(json::write(defaults), R"({"cmd":["git","status"],"env":{"TERM":"dumb"},"cwd":"/tmp"})");
  Config none{.cmd = {"less", "build.zelk"},
              .env = {},
              .cwd = "/tmp",
              .timeoutMillis = 60000,
              .mergeErrIntoOut = true,
              .propagateEnv = false};
  std::string full =
      R"({"cmd":["less","build.zelk"],"env":{},"cwd":"/tmp","timeoutMillis":60000,"mergeErrIntoOut":true,"propagateEnv":false})";
  EXPECT_EQ(json::write(none), full);
  EXPECT_EQ(json::read<Config>(full), none);
  Config read = json::read<Config>(R"({"cwd":"/tmp","env":[["TERM","dumb"]],"cmd":["git","status"]})");
  EXPECT_EQ(read, defaults);
  EXPECT_EQ(read.timeoutMillis, -1);
  EXPECT_TRUE(read.propagateEnv);
}

TEST(LauncherSubprocessConfig, MissingKeysAreNamedInFieldOrder) {
  try {
    json::read<Config>("{}");
    FAIL();
  } catch (const json::TraceException& e) {
    // The outer exception carries the trace, so the reason has to be read from its cause.
    EXPECT_EQ(e.cause()->message(), "missing keys in dictionary: cmd, env, cwd at index 0");
  }
}

TEST(LauncherSubprocessConfig, ANullFieldIsRefused) {
  // Leaving timeoutMillis out is allowed, but giving it as null is not: absent and null are
  // different inputs.
  for (const char* text : {R"({"cmd":null,"env":{},"cwd":"/tmp"})", R"({"cmd":[],"env":null,"cwd":"/tmp"})",
                           R"({"cmd":[],"env":{},"cwd":null})", R"({"cmd":[null],"env":{},"cwd":"/tmp"})",
                           R"({"cmd":[],"env":{},"cwd":"/tmp","timeoutMillis":null})"})
    EXPECT_THROW(json::read<Config>(text), json::TraceException) << text;
}

}  // namespace
}  // namespace zelk::api
