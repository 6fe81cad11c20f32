/*
 * Compares `dump` byte for byte with the JSON library's own serializer, which serves as the
 * reference. Fixed values cover the edge cases, long texts move one special byte through every
 * position, and random trees mix all of it. Only the indented form is checked against a text
 * written out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/json/Codec.hpp"

namespace zelk::json {
namespace {

// An indent of -1 gives one line and `false` keeps non-ASCII text as it is. With `replace`, a byte
// that is not valid UTF-8 becomes U+FFFD; the default handler would throw on cases such as "bad
// \xff byte".
std::string libraryCompact(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(JsonDump, CompactTextIsTheLibrarysToTheByte) {
  const Json cases[] = {
      nullptr,
      true,
      false,
      0,
      -1,
      std::numeric_limits<int64_t>::min(),
      std::numeric_limits<uint64_t>::max(),
      0.1,
      -0.0,
      1e300,
      std::nan(""),
      "",
      "plain",
      "quote \" and \\ and /",
      "\x01\x1f\x7f",
      "tab\tnew\nline\r",
      "caf\xc3\xa9",
      "bad \xff byte",
      "cut \xe2\x82",
      "\xf0\x9f\x98\x80",
      Json::array(),
      Json::object(),
      Json::parse(R"({"b":[1,{"c":null}],"a":{},"\u00e9":"x","":[[]]})"),
  };
  for (const Json& json : cases) EXPECT_EQ(dump(json), libraryCompact(json)) << libraryCompact(json);
  EXPECT_EQ(dump(Json::parse(R"({"a":[1,2]})"), 2), "{\n  \"a\": [\n    1,\n    2\n  ]\n}");
}

// Texts are checked sixteen bytes at a time: each kind of byte that needs
// more than its own self, at every position of blocks and of the tail.
TEST(JsonDump, LongTextsAreTheLibrarysToTheByte) {
  const std::string kinds[] = {"\"", "\\", "\x1f", "\x7f", "\x80", "\xc3\xa9", "\xff", std::string(1, '\0'), "/", "~"};
  for (const std::string& kind : kinds)
    for (size_t at = 0; at <= 40; ++at) {
      std::string text(40, 'x');
      // The result is 41 or 42 bytes, two blocks and a tail of 9 or 10. At 15 the two-byte
      // \xc3\xa9 fills bytes 15 and 16, on both sides of a block boundary.
      text.insert(at, kind);
      EXPECT_EQ(dump(Json(text)), libraryCompact(Json(text))) << at;
    }
}

// Random documents of every kind of value, with texts of any bytes.
Json randomDocument(std::mt19937& random, int depth) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto text = [&] {
    std::string t;
    for (int i = pick(6); i > 0; --i) t += pick(3) ? static_cast<char>(' ' + pick(95)) : static_cast<char>(pick(256));
    return t;
  };
  // Kinds 5 and 6 are the containers, so from depth 4 on `pick(5)` yields scalars only and the
  // recursion ends.
  switch (depth > 3 ? pick(5) : pick(7)) {
    case 0: return nullptr;
    case 1: return pick(2) == 0;
    case 2: return static_cast<int64_t>(random()) - (1LL << 31);
    case 3: return std::ldexp(static_cast<double>(random()), pick(80) - 40);
    case 4: return text();
    case 5: {
      Json array = Json::array();
      for (int i = pick(4); i > 0; --i) array.push_back(randomDocument(random, depth + 1));
      return array;
    }
    default: {
      Json object = Json::object();
      // The right side is evaluated first, so the value's draws come before the key's. A repeated
      // key overwrites the earlier entry.
      for (int i = pick(4); i > 0; --i) object[text()] = randomDocument(random, depth + 1);
      return object;
    }
  }
}

TEST(JsonDump, AgreesWithTheLibraryOnRandomDocuments) {
  std::mt19937 random(20261226);
  for (int i = 0; i < 3000; ++i) {
    Json json = randomDocument(random, 0);
    ASSERT_EQ(dump(json), libraryCompact(json)) << i;
  }
}

}  // namespace
}  // namespace zelk::json
