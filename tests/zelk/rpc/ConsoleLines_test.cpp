#include "zelk/rpc/ConsoleLines.hpp"

#include <gtest/gtest.h>

#include "zelk/rpc/ZelkRpcEnvelopes.hpp"

namespace zelk::rpc {
namespace {

using In = ZelkRpcServerToClient<json::Value>;

struct ConsoleLine {
  ConsoleStream stream;
  std::string text;
};

// What the JSON reader makes of a line, in the fast path's terms.
std::optional<ConsoleLine> generalRead(const std::string& line) {
  try {
    // Throws on a line that is not a valid message; the catch below turns that into "no console
    // line", the same answer as for a valid message of another kind.
    auto m = json::read<In::Message>(line);
    auto consoleOf = [](const std::optional<RpcConsole::Message>& msg,
                        ConsoleStream stream) -> std::optional<ConsoleLine> {
      const auto* print = msg ? std::get_if<RpcConsole::Print>(&*msg) : nullptr;
      // A Flush, an absent message and a Print whose text is null have no text to compare.
      if (!print || !print->s) return std::nullopt;
      return ConsoleLine{stream, *print->s};
    };
    if (auto* out = std::get_if<In::Stdout>(&m)) return consoleOf(out->msg, ConsoleStream::Stdout);
    if (auto* err = std::get_if<In::Stderr>(&m)) return consoleOf(err->msg, ConsoleStream::Stderr);
  } catch (const lang::Throwable&) {
  }
  return std::nullopt;
}

// Reads `line` with the fast form: its verdict must be `fast`, and where it
// takes the line it must agree with the JSON reader.
void expectFastForm(const std::string& line, bool fast) {
  // Not empty on purpose: a reader that appended to the caller's string instead of replacing its
  // content would fail the comparison below.
  std::string text = "left from an earlier line";
  ConsoleStream stream;
  bool taken = readCanonicalConsoleLine(line, stream, text);
  EXPECT_EQ(taken, fast) << line;
  if (!taken) return;
  std::optional<ConsoleLine> general = generalRead(line);
  ASSERT_TRUE(general) << line;
  EXPECT_EQ(stream, general->stream) << line;
  EXPECT_EQ(text, general->text) << line;
}

// Both prefixes stop just inside the opening quote of the text, so a sample has to add the text,
// its closing quote and the two braces.
const std::string kOut = R"({"$type":"Stdout","msg":{"$type":"Print","s":")";
const std::string kErr = R"({"$type":"Stderr","msg":{"$type":"Print","s":")";

TEST(ConsoleLines, TheFastFormAgreesWithTheJsonReader) {
  struct Case {
    std::string line;
    bool fast;  // taken by the fast form
  };
  const std::string& out = kOut;
  const std::string& err = kErr;
  for (const Case& c : std::vector<Case>{
           {out + R"(plain text, long enough to take the eight-byte steps")"
                  "}}",
            true},
           {err + R"(short")"
                  "}}",
            true},
           {out + R"(")"
                  "}}",
            true},
           {out + R"(tab\tquote\" backslash\\ slash\/ \b\f\n\r end")"
                  "}}",
            true},
           {out + R"(\n")"
                  "}}",
            true},
           {out + R"(unicode \u00e9")"
                  "}}",
            false},
           {out + "caf\xc3\xa9 and more text\"}}", false},
           {out + "bad utf8 \xc3(\"}}", false},
           {out + "raw\ttab\"}}", false},
           {out + "del\x7f char\"}}", true},
           {out + R"(bad escape \x")"
                  "}}",
            false},
           {out + R"(trailing backslash \)", false},
           {out + R"(unterminated)", false},
           {out + R"(text"} })", false},
           {out + R"(text"}})"
                  " ",
            false},
           {out + R"(text","x":1}})", false},
           {out + R"(text"},"y":2})", false},
           {R"({"$type":"Stdout", "msg":{"$type":"Print","s":"spaced"}})", false},
           {R"({"$type":"Stdout","msg":"Flush"})", false},
           {R"({"$type":"Stdoux","msg":{"$type":"Print","s":"x"}})", false},
           {R"({"$type":"Stdout","msg":{"$type":"Print","s":"x"})", false},
           {R"({"$type":"Log","message":{"$type":"Print","s":"x"}})", false},
       }) {
    expectFastForm(c.line, c.fast);
  }
}

// Texts are scanned sixteen bytes at a time: every kind of byte at every
// place of texts around those steps.
TEST(ConsoleLines, EveryKindOfByteAtEveryPlace) {
  struct Kind {
    std::string bytes;
    bool fast;
  };
  const std::vector<Kind> kinds{
      {R"(\n)", true}, {R"(\")", true},      {R"(\\)", true},  {R"(\/)", true},     {"\x7f", true},
      {"\x01", false}, {"\x1f", false},      {"\t", false},    {"\xc3\xa9", false}, {"\x80", false},
      {"\"", false},   {R"(\u0041)", false}, {R"(\q)", false},
  };
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      for (const Kind& kind : kinds) {
        std::string text(length, 'a');
        text.insert(at, kind.bytes);
        expectFastForm(kOut + text + "\"}}", kind.fast);
      }
    }
    expectFastForm(kErr + std::string(length, 'b') + "\"}}", true);
  }
}

}  // namespace
}  // namespace zelk::rpc
