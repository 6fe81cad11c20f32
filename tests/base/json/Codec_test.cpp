/*
 * Pins the JSON codec's format: how values are written, which inputs are read leniently, and what
 * failures say. Config is a plain record with defaulted fields, while Print, Flush and Empty form
 * the tagged family Message. Failing reads mostly run through failureOf, which turns the exception
 * into one comparable line.
 */
#include <gtest/gtest.h>

#include "base/json/Record.hpp"

namespace zelk::json {
namespace {

struct Config {
  std::vector<std::string> cmd;
  std::string cwd;
  // While it equals this default the field is left out of the output, and a missing key reads back
  // as -1.
  int64_t timeoutMillis = -1;
  bool mergeErrIntoOut = false;
  bool operator==(const Config&) const = default;
};
ZELK_JSON_FIELDS(Config, ZELK_REQUIRED(cmd), ZELK_REQUIRED(cwd), ZELK_DEFAULTED(timeoutMillis),
                 ZELK_DEFAULTED(mergeErrIntoOut))

struct Print {
  std::string value;
  bool operator==(const Print&) const = default;
};
ZELK_JSON_FIELDS(Print, ZELK_REQUIRED(value))
ZELK_JSON_TAG(Print, "Print", "zelk.rpc.RpcConsole.Message.Print")

struct Flush {
  bool operator==(const Flush&) const = default;
};
ZELK_JSON_SINGLETON(Flush, "Flush", nullptr)

struct Empty {
  bool operator==(const Empty&) const = default;
};
ZELK_JSON_FIELDS(Empty)
ZELK_JSON_TAG(Empty, "Empty", nullptr)

using Message = std::variant<Print, Flush, Empty>;

// Joins path and cause message with " | " for a trace failure, gives other throwables as their own
// text, and returns "no failure" when f completes.
std::string failureOf(std::function<void()> f) {
  try {
    f();
  } catch (const TraceException& e) {
    return e.message().value_or("") + " | " + e.cause()->message().value_or("");
  } catch (const lang::Throwable& e) {
    return e.toString();
  }
  return "no failure";
}

TEST(JsonCodec, RecordsLeaveOutDefaultsAndReadThemBack) {
  Config c{{"ls", "-l"}, "/tmp"};
  EXPECT_EQ(write(c), R"({"cmd":["ls","-l"],"cwd":"/tmp"})");
  c.timeoutMillis = 5;
  EXPECT_EQ(write(c), R"({"cmd":["ls","-l"],"cwd":"/tmp","timeoutMillis":5})");
  // Keys may come in any order, an unknown key is skipped with its nested value, and the quoted
  // "5" still reads as the integer 5.
  EXPECT_EQ(read<Config>(R"({"cwd":"/tmp","unknown":[1,{}],"cmd":["ls","-l"],"timeoutMillis":"5"})"), c);
}

TEST(JsonCodec, FirstOfTwoEqualKeysWins) {
  EXPECT_EQ(read<Config>(R"({"cmd":[],"cwd":"a","cwd":"b"})").cwd, "a");
  // Maps differ from records: the later "k" replaces the earlier one. They also read from a
  // sequence of pairs, as the next check shows.
  EXPECT_EQ((read<std::map<std::string, std::string>>(R"({"k":"a","k":"b"})").at("k")), "b");
  EXPECT_EQ((read<std::map<std::string, std::string>>(R"([["k","a"],["j","b"]])").at("j")), "b");
}

TEST(JsonCodec, FamiliesTagFirstSingletonsBare) {
  EXPECT_EQ(write(Message{Print{"hi"}}), R"({"$type":"Print","value":"hi"})");
  EXPECT_EQ(write(Message{Flush{}}), R"("Flush")");
  // A record without fields still becomes an object holding its tag; only a singleton shrinks to a
  // bare string.
  EXPECT_EQ(write(Message{Empty{}}), R"({"$type":"Empty"})");
  EXPECT_EQ(read<Message>(R"({"value":"x","$type":"Print"})"), Message{Print{"x"}});
  // Reading also accepts the long tag from the macro's third argument, though writing uses the
  // short one.
  EXPECT_EQ(read<Message>(R"({"$type":"zelk.rpc.RpcConsole.Message.Print","value":"x"})"), Message{Print{"x"}});
  EXPECT_EQ(read<Message>(R"("Flush")"), Message{Flush{}});
  EXPECT_EQ(read<Message>(R"({"$type":"Flush"})"), Message{Flush{}});
}

TEST(JsonCodec, ReadFailuresCarryPathAndIndex) {
  struct Case {
    std::string json;
    std::string failure;
  };
  // Tags match by exact case, and Print, not being a singleton, has no bare string form. These
  // failures concern the whole value, hence path $ and index 0.
  std::vector<Case> cases = {
      {R"({"$type":"print","value":"x"})", "$ | invalid tag for tagged object: print at index 0"},
      {R"({"value":"x"})", "$ | Missing key \"$type\" for tagged dictionary at index 0"},
      {R"(["Print",{"value":"x"}])", "$ | expected dictionary got sequence at index 0"},
      {R"("Print")", "$ | expected dictionary got string at index 0"},
      {R"({"$type":"Print"})", "$ | missing keys in dictionary: value at index 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf([&] { read<Message>(c.json); }), c.failure) << c.json;
  // The index counts input characters from zero: {"cmd":["a", takes twelve, so the offending {
  // stands at 12.
  EXPECT_EQ(failureOf([&] { read<Config>(R"({"cmd":["a",{}],"cwd":"x"})"); }),
            "$['cmd'][1] | expected string got dictionary at index 12");
  EXPECT_EQ(failureOf([&] { read<Config>(R"({})"); }), "$ | missing keys in dictionary: cmd, cwd at index 0");
  EXPECT_EQ(failureOf([&] { read<Either<std::string, int32_t>>(R"([2, 1])"); }),
            "$[0] | expected 0 or 1 got 2 at index 1");
  using Env = std::map<std::string, std::string>;
  EXPECT_EQ(failureOf([&] { read<Env>(R"("x")"); }), "$ | expected map or sequence got string at index 0");
  EXPECT_EQ(failureOf([&] { read<Env>(R"([["a","b"],["c"]])"); }),
            "$[1] | expected 2 items in sequence, found 1 at index 11");
}

TEST(JsonCodec, BigIntegersAsStrings) {
  // 2^53 is 9007199254740992. Integers of greater magnitude go out quoted, since a double cannot
  // hold each of them exactly; reading takes both forms.
  EXPECT_EQ(write(int64_t{9007199254740992}), "9007199254740992");
  EXPECT_EQ(write(int64_t{9007199254740993}), R"("9007199254740993")");
  EXPECT_EQ(write(int64_t{-9007199254740993}), R"("-9007199254740993")");
  EXPECT_EQ(write(std::numeric_limits<int64_t>::min()), R"("-9223372036854775808")");
  EXPECT_EQ(read<int64_t>(R"("9223372036854775807")"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(read<int64_t>("9223372036854775807"), std::numeric_limits<int64_t>::max());
}

TEST(JsonCodec, LenientSingleValues) {
  EXPECT_EQ(read<int32_t>(R"("42")"), 42);
  EXPECT_TRUE(read<bool>(R"("TRUE")"));
  EXPECT_EQ(read<std::string>("1.50"), "1.50");
  EXPECT_EQ(read<std::string>("true"), "true");
  // Leniency ends at single values: a quoted 1 does not pass for a list.
  EXPECT_NE(failureOf([] { read<std::vector<int32_t>>(R"("1")"); }), "no failure");
}

TEST(JsonCodec, EitherAndBytes) {
  using E = Either<std::string, int32_t>;
  // The first item names the side, 0 for left and 1 for right.
  EXPECT_EQ(write(E::right(3)), "[1,3]");
  EXPECT_EQ(write(E::left("no")), R"([0,"no"])");
  EXPECT_EQ(read<E>(R"([0,"no"])"), E::left("no"));
  EXPECT_EQ(write(std::vector<int8_t>{-1, 127}), "[-1,127]");
  EXPECT_EQ(read<std::vector<int8_t>>("[-128, 0, 127]"), (std::vector<int8_t>{-128, 0, 127}));
}

TEST(JsonCodec, TextsStayUtf8AndMalformedInputFailsCleanly) {
  EXPECT_EQ(write(std::string("é\n\"")), "\"é\\n\\\"\"");
  EXPECT_EQ(read<std::string>("\"\\u00e9\""), "é");
  EXPECT_THROW(parse("{\"a\":"), ParseException);
  EXPECT_THROW(parse(std::string(100000, '[')), ParseException);
  EXPECT_THROW(parse("[1] x"), ParseException);
}

}  // namespace
}  // namespace zelk::json
