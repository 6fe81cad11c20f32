/*
 * Pins the JSON forms of console messages, log messages and failures: the exact text written, the
 * spellings accepted and the wording of refusals. Tables pair a JSON text with the expected value,
 * or with the "path | reason" string that failureOf makes of the exception thrown. Strings are
 * compared whole, so a reordered key or a reworded message fails here. The RpcThrowable tests also
 * flatten a chain of causes into a list and rebuild a chain from one.
 */
#include <gtest/gtest.h>

#include "zelk/rpc/Peer.hpp"
#include "zelk/rpc/RpcConsole.hpp"
#include "zelk/rpc/RpcLogger.hpp"
#include "zelk/rpc/RpcThrowable.hpp"

namespace zelk::rpc {
namespace {

using testing::failureOf;
using Console = std::optional<RpcConsole::Message>;
using Log = std::optional<RpcLogger::Message>;
using ExceptionInfo = api::daemon::Result::Failure::ExceptionInfo;

// A message without fields is written as its bare name, one with fields as an object that starts
// with its tag.
TEST(RpcConsole, WritesTheCanonicalForms) {
  EXPECT_EQ(json::write(RpcConsole::Message{RpcConsole::Print{"abc"}}), R"({"$type":"Print","s":"abc"})");
  EXPECT_EQ(json::write(RpcConsole::Message{RpcConsole::Print{""}}), R"({"$type":"Print","s":""})");
  EXPECT_EQ(json::write(RpcConsole::Message{RpcConsole::Flush{}}), R"("Flush")");
  EXPECT_EQ(json::write(RpcLogger::Message{RpcLogger::Warn{"abc"}}), R"({"$type":"Warn","s":"abc"})");
}

TEST(RpcConsole, ReadsWhatThePeerMaySend) {
  using RpcConsole::Flush;
  using RpcConsole::Print;
  struct Case {
    std::string json;
    Console value;
  };
  // Reading is looser than writing: the tag may come last, unknown keys are skipped and the first
  // of two equal keys wins. Numbers and booleans become text as they were spelled, so 12.50 keeps
  // its zero. A null `s` is a Print without text, while a bare null is no message at all.
  for (const Case& c : std::vector<Case>{
           {R"({"$type":"Print","s":""})", Print{""}},
           {R"("Flush")", Flush{}},
           {R"({"$type":"Flush"})", Flush{}},
           {R"({"$type":"Flush","s":"abc"})", Flush{}},
           {R"({"s":"abc","$type":"Print"})", Print{"abc"}},
           {R"({"$type":"Print","s":"abc","data":1})", Print{"abc"}},
           {R"({"$type":"Print","s":"abc","s":"done"})", Print{"abc"}},
           {R"({"$type":"Print","s":7})", Print{"7"}},
           {R"({"$type":"Print","s":12.50})", Print{"12.50"}},
           {R"({"$type":"Print","s":true})", Print{"true"}},
           {R"({"$type":"Print","s":null})", Print{std::nullopt}},
           {"null", std::nullopt},
       })
    EXPECT_EQ(json::read<Console>(c.json), c.value) << c.json;
  EXPECT_EQ(json::read<Log>(R"({"s":"abc","$type":"Info"})"), Log{RpcLogger::Info{"abc"}});
  EXPECT_EQ(json::read<Log>(R"({"$type":"Ticker","s":"[1/2] compile"})"), Log{RpcLogger::Ticker{"[1/2] compile"}});
}

TEST(RpcConsole, RefusesWithTheWireTexts) {
  struct Case {
    std::string json;
    std::string failure;
  };
  // Tags match by exact case and short name. A bare "Print" is a known tag, but it has a required
  // field and so needs the object form, unlike "Flush". The index is where the offending value
  // starts: after {"$type":"Print","s": that is 21, and 0 when the message as a whole is refused.
  for (const Case& c : std::vector<Case>{
           {R"({"$type":"Print"})", "$ | missing keys in dictionary: s at index 0"},
           {R"("Print")", "$ | expected dictionary got string at index 0"},
           {R"({"$type":"print","s":"abc"})", "$ | invalid tag for tagged object: print at index 0"},
           {R"({"$type":"RpcConsole.Message.Print","s":"abc"})",
            "$ | invalid tag for tagged object: RpcConsole.Message.Print at index 0"},
           {R"({"$type":"Info","s":"abc"})", "$ | invalid tag for tagged object: Info at index 0"},
           {R"(["Print",{"s":"abc"}])", "$ | expected dictionary got sequence at index 0"},
           {R"({})", "$ | Missing key \"$type\" for tagged dictionary at index 0"},
           {R"({"$type":"Print","s":[1]})", "$['s'] | expected string got sequence at index 21"},
           {R"({"$type":"Print","s":{}})", "$['s'] | expected string got dictionary at index 21"},
           {"12", "$ | expected dictionary got number at index 0"},
           {"true", "$ | expected dictionary got boolean at index 0"},
       })
    EXPECT_EQ(failureOf([&] { json::read<Console>(c.json); }), c.failure) << c.json;
  EXPECT_EQ(failureOf([] { json::read<Log>(R"("Info")"); }), "$ | expected dictionary got string at index 0");
  EXPECT_EQ(failureOf([] { json::read<Log>(R"({"$type":"Print","s":"abc"})"); }),
            "$ | invalid tag for tagged object: Print at index 0");
}

TEST(RpcThrowable, FromAFailureChainOutermostFirst) {
  struct Case {
    lang::Thrown failure;
    std::vector<ExceptionInfo> infos;
  };
  auto root = lang::Thrown::make(lang::IllegalStateException("root"));
  // No message of its own but a cause, to show that a link without text keeps its place in the
  // middle of the list.
  auto middle = lang::Thrown::make(lang::IOException(std::nullopt, root));
  // An absent message and an empty one must stay apart, and colons inside a message must not be
  // taken for separators. The class names reported are the Java ones, not those of the C++ types.
  std::vector<Case> cases = {
      {lang::Thrown::make(lang::RuntimeException()), {{"java.lang.RuntimeException", std::nullopt, {}}}},
      {lang::Thrown::make(lang::RuntimeException("a: b: c")), {{"java.lang.RuntimeException", "a: b: c", {}}}},
      {lang::Thrown::make(lang::RuntimeException("")), {{"java.lang.RuntimeException", "", {}}}},
      {lang::Thrown::make(lang::RuntimeException("top", middle)),
       {{"java.lang.RuntimeException", "top", {}},
        {"java.io.IOException", std::nullopt, {}},
        {"java.lang.IllegalStateException", "root", {}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(RpcThrowable::fromThrowable(*c.failure).exceptions, c.infos);
}

TEST(RpcThrowable, RebuiltChainGivesBackItsInfos) {
  // The round trip must give back the carried class names, messages and frames, not the name of
  // the C++ type that carries them. The second frame, with no file name and a negative line
  // number, has to come through unchanged.
  std::vector<ExceptionInfo> infos = {{"zelk.daemon.Boom", "outer", {{"a.B", "run", "B.java", 12}}},
                                      {"java.lang.Error", std::nullopt, {{"c.D", "go", std::nullopt, -2}}}};
  auto rebuilt = api::daemon::Result::SerializedException::from(infos);
  EXPECT_EQ(RpcThrowable::fromThrowable(rebuilt).exceptions, infos);
}

TEST(RpcThrowable, Json) {
  RpcThrowable bare{{{"K", std::nullopt, {}}}};
  EXPECT_EQ(json::write(bare), R"({"exceptions":[{"clsName":"K","msg":null,"stack":[]}]})");
  // Two optional values, two spellings: an absent message is null, while a file name is a list of
  // one item or none.
  RpcThrowable framed{{{"K", "m", {{"a.B", "run", "B.java", 12}, {"c.D", "go", std::nullopt, -2}}}}};
  std::string text =
      R"({"exceptions":[{"clsName":"K","msg":"m","stack":[{"declaringClass":"a.B","methodName":"run","fileName":["B.java"],"lineNumber":12},{"declaringClass":"c.D","methodName":"go","fileName":[],"lineNumber":-2}]}]})";
  EXPECT_EQ(json::write(framed), text);
  EXPECT_EQ(json::read<RpcThrowable>(text), framed);
  // Keys in another order and the unknown `x` and `y`, at both levels, do not change the value
  // read.
  EXPECT_EQ(json::read<RpcThrowable>(R"({"x":1,"exceptions":[{"msg":null,"stack":[],"clsName":"K","y":2}]})"), bare);
  EXPECT_EQ(failureOf([] { json::read<RpcThrowable>("{}"); }), "$ | missing keys in dictionary: exceptions at index 0");
  // `msg` may be null but not left out. Index 15 is the start of the list's first object, after
  // the 15 characters of {"exceptions":[.
  EXPECT_EQ(failureOf([] { json::read<RpcThrowable>(R"({"exceptions":[{"clsName":"K","stack":[]}]})"); }),
            "$['exceptions'][0] | missing keys in dictionary: msg at index 15");
}

}  // namespace
}  // namespace zelk::rpc
