/*
 * Checks how ParseArgs::parseShellArgs splits a text into arguments with shell-like quoting, and
 * how it reports a text that ends too early. Quotes group characters and are removed, but nothing
 * is expanded: ~, *, ; and | stay plain characters.
 */
#include "zelk/api/internal/ParseArgs.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

namespace zelk::api::internal {
namespace {

using Args = std::vector<std::string>;

TEST(ParseArgs, Splits) {
  struct Case {
    std::string input;
    Args args;
  };
  // Outside quotes a backslash makes the next character literal. Inside double quotes it does so
  // before a quote or another backslash, but before n both characters are kept; inside single
  // quotes it is an ordinary character. Quotes with nothing between them still make an argument
  // when they stand alone. A line break does not separate arguments, so it stays at the end of the
  // first one in the case before "b".
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {"   \t", {}},
           {"-Xmx2g -Dfoo=bar", {"-Xmx2g", "-Dfoo=bar"}},
           {"  -Xss4m\t -ea ", {"-Xss4m", "-ea"}},
           {"-Dmsg='hello world'", {"-Dmsg=hello world"}},
           {R"(-Dmsg="say \"hi\"")", {R"(-Dmsg=say "hi")"}},
           {R"("a\nb")", {R"(a\nb)"}},
           {R"(a\ b)", {"a b"}},
           {"\\ ", {" "}},
           {"\"a\tb\"", {"a\tb"}},
           {R"('a\b')", {R"(a\b)"}},
           {R"('it'\''s')", {"it's"}},
           {"''", {""}},
           {"a '' b", {"a", "", "b"}},
           {R"(x""y)", {"xy"}},
           {R"(C:\\temp)", {R"(C:\temp)"}},
           {R"("C:\\temp")", {R"(C:\temp)"}},
           {R"("$HOME #x")", {"$HOME #x"}},
           {"a\nb", {"a\nb"}},
           {"a\n b", {"a\n", "b"}},
           {"a'b c'\"d\"", {"ab cd"}},
           {"\\\"\\'\\x", {"\"'x"}},
           {"\xc3\xa9 ~/*;|&", {"\xc3\xa9", "~/*;|&"}},
       }) {
    EXPECT_EQ(ParseArgs::parseShellArgs(c.input), c.args) << c.input;
  }
}

TEST(ParseArgs, FailuresNameTheirPosition) {
  struct Case {
    std::string input;
    std::string rest;
  };
  // Positions are line and column, counted from 1. An open quote is reported at the end of the
  // text: -Dx='a b has 8 characters, hence column 9. A lone closing backslash is reported where it
  // stands. Columns count UTF-16 units: the four-byte character counts as two, the two-byte one as
  // one. The five break characters in the mixed case make three line breaks.
  for (const Case& c : std::vector<Case>{
           {"-Dx='a b", R"(Position 1:9, found "")"},
           {"\"abc", R"(Position 1:5, found "")"},
           {"-Dx=\"a\\", R"(Position 1:7, found "\\")"},
           {"-Xmx1g \\", R"(Position 1:8, found "\\")"},
           {"\\", R"(Position 1:1, found "\\")"},
           {"don't -ea", R"(Position 1:10, found "")"},
           {"'a' 'b", R"(Position 1:7, found "")"},
           {"a\n'b", R"(Position 2:3, found "")"},
           {"a\r\n\n\r\r'b", R"(Position 4:3, found "")"},
           {"'\xf0\x9f\x98\x80", R"(Position 1:4, found "")"},
           {"'\xc3\xa9", R"(Position 1:3, found "")"},
       }) {
    try {
      ParseArgs::parseShellArgs(c.input);
      // Unlike FAIL, this does not return from the test, so the remaining cases still run.
      ADD_FAILURE() << "no failure for " << c.input;
    } catch (const lang::IllegalArgumentException& e) {
      EXPECT_EQ(e.message(), "Failed to parse shell args: " + c.rest) << c.input;
    }
  }
}

}  // namespace
}  // namespace zelk::api::internal
