#include "zelk/rpc/ConsoleLines.hpp"

#include <gtest/gtest.h>

#include "zelk/rpc/ZelkRpcEnvelopes.hpp"

namespace zelk::rpc {
namespace {

using In = ZelkRpcServerToClient<json::Value>;

// What the JSON reader makes of a line, in the fast path's terms.
std::optional<ConsoleLine> generalRead(const std::string& line) {
  try {
    auto m = json::read<In::Message>(line);
    auto consoleOf = [](const std::optional<RpcConsole::Message>& msg, bool toStderr) -> std::optional<ConsoleLine> {
      const auto* print = msg ? std::get_if<RpcConsole::Print>(&*msg) : nullptr;
      if (!print || !print->s) return std::nullopt;
      return ConsoleLine{toStderr, *print->s};
    };
    if (auto* out = std::get_if<In::Stdout>(&m)) return consoleOf(out->msg, false);
    if (auto* err = std::get_if<In::Stderr>(&m)) return consoleOf(err->msg, true);
  } catch (const lang::Throwable&) {
  }
  return std::nullopt;
}

TEST(ConsoleLines, TheFastFormAgreesWithTheJsonReader) {
  struct Case {
    std::string line;
    bool fast;  // taken by the fast form
  };
  const std::string out = R"({"$type":"Stdout","msg":{"$type":"Print","s":")";
  const std::string err = R"({"$type":"Stderr","msg":{"$type":"Print","s":")";
  for (const Case& c : std::vector<Case>{
           {out + R"(plain text, long enough to take the eight-byte steps")" "}}", true},
           {err + R"(short")" "}}", true},
           {out + R"(")" "}}", true},
           {out + R"(tab\tquote\" backslash\\ slash\/ \b\f\n\r end")" "}}", true},
           {out + R"(\n")" "}}", true},
           {out + R"(unicode \u00e9")" "}}", false},
           {out + "caf\xc3\xa9 and more text\"}}", false},
           {out + "bad utf8 \xc3(\"}}", false},
           {out + "raw\ttab\"}}", false},
           {out + "del\x7f char\"}}", false},
           {out + R"(bad escape \x")" "}}", false},
           {out + R"(trailing backslash \)", false},
           {out + R"(unterminated)", false},
           {out + R"(text"} })", false},
           {out + R"(text"}})" " ", false},
           {out + R"(text","x":1}})", false},
           {out + R"(text"},"y":2})", false},
           {R"({"$type":"Stdout", "msg":{"$type":"Print","s":"spaced"}})", false},
           {R"({"$type":"Stdout","msg":"Flush"})", false},
           {R"({"$type":"Log","message":{"$type":"Print","s":"x"}})", false},
       }) {
    std::string line = c.line;
    std::optional<ConsoleLine> fast = readCanonicalConsoleLine(line);
    EXPECT_EQ(fast.has_value(), c.fast) << c.line;
    if (!fast) {
      EXPECT_EQ(line, c.line) << "a refused line stays as it was";
      continue;
    }
    std::optional<ConsoleLine> general = generalRead(c.line);
    ASSERT_TRUE(general) << c.line;
    EXPECT_EQ(fast->toStderr, general->toStderr) << c.line;
    EXPECT_EQ(fast->text, general->text) << c.line;
  }
}

}  // namespace
}  // namespace zelk::rpc
