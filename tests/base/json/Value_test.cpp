/*
 * Checks `parse` against fixed expectations and against nlohmann's reader. The fixed cases pin
 * down what a Value keeps beyond the library's tree: source positions, number tokens as written
 * and repeated keys. The comparing tests feed one text to both readers, which must both refuse it
 * or both accept it. For mutated documents `asLibraryValue` then turns the Value into a library
 * tree, so that whole documents can be compared.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "base/json/Errors.hpp"
#include "base/json/Value.hpp"

namespace zelk::json {
namespace {

// The same document as nlohmann reads it, for comparing the two readers.
nlohmann::json asLibraryValue(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Boolean: return v.boolean;
    // A number is kept as its source token, so the library itself decides whether it is an integer
    // or a double.
    case Value::Kind::Number: return nlohmann::json::parse(v.text);
    case Value::Kind::String: return v.text;
    case Value::Kind::Array: {
      nlohmann::json a = nlohmann::json::array();
      for (const Value& item : v.items) a.push_back(asLibraryValue(item));
      return a;
    }
    case Value::Kind::Object: {
      nlohmann::json o = nlohmann::json::object();
      // `keys` and `items` run in parallel: `keys[i]` names `items[i]`.
      for (size_t i = 0; i < v.items.size(); ++i) o[v.keys[i]] = asLibraryValue(v.items[i]);  // last wins, as there
      return o;
    }
  }
  return nullptr;
}

TEST(JsonValue, KeepsPositionsTokensAndRepeatedKeys) {
  Value v = parse(R"( {"a": [1.50, -0, 2e3], "a": "x\u00e9", "b": {"c": null}} )");
  ASSERT_EQ(v.kind, Value::Kind::Object);
  EXPECT_EQ(v.index, 1u);
  EXPECT_EQ(v.keys, (std::vector<std::string>{"a", "a", "b"}));
  EXPECT_EQ(v.find("a")->kind, Value::Kind::Array);
  EXPECT_EQ(v.findLast("a")->text, "xé");
  EXPECT_EQ(v.find("a")->items[0].text, "1.50");
  EXPECT_EQ(v.find("a")->items[1].index, 14u);
  EXPECT_EQ(v.find("b")->find("c")->index, 51u);
}

// Beside broken syntax the list holds lone surrogate escapes, a raw control character, and
// ill-formed UTF-8: an overlong form, an encoded surrogate and a lead byte beyond U+10FFFF. The
// library must refuse each one too, which guards the list itself.
TEST(JsonValue, RefusesWhatIsNotJson) {
  for (std::string bad : {"",
                          "{",
                          "[1,]",
                          "{\"a\" 1}",
                          "01",
                          "1.",
                          "-",
                          "1e",
                          "tru",
                          "\"\\x\"",
                          "\"\x01\"",
                          "\"\\ud800\"",
                          "\"\\udc00x\"",
                          "\"\xc0\xaf\"",
                          "\"\xed\xa0\x80\"",
                          "\"\xf5\x80\x80\x80\"",
                          "\"abc",
                          "[1] 2",
                          "{\"a\":1,}",
                          "nul",
                          "'a'"}) {
    EXPECT_THROW(parse(bad), ParseException) << bad;
    EXPECT_FALSE(nlohmann::json::accept(bad)) << bad;
  }
  try {
    parse("[1, x]");
    FAIL();
  } catch (const ParseException& e) {
    EXPECT_EQ(*e.message(), "unexpected character 'x' at index 4");
  }
  EXPECT_THROW(parse(std::string(100000, '[')), ParseException);
  // The limit is inclusive: exactly `kMaxDepth` nested arrays still parse.
  EXPECT_NO_THROW(parse(std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']')));
}

// Random mutations of valid documents: both readers must agree on what is
// JSON, and on its value.
// Strings are scanned sixteen bytes at a time: each kind of byte that ends a
// plain run, at every position of blocks and of the tail, read as the
// library reads it (or refused as it refuses it).
TEST(JsonValue, LongStringsAsTheLibraryReadsThem) {
  const std::string kinds[] = {"\\n", "\\u00e9", "\x7f", "\xc3\xa9", "\x01", "\xff", "\"", "~"};
  for (const std::string& kind : kinds)
    for (size_t at = 0; at <= 40; ++at) {
      std::string doc = "\"" + std::string(40, 'x') + "\"";
      // The 1 steps over the opening quote, so at 0 the bytes stand first in the string and at 40
      // right before the closing quote. A bare quote ends the string early and leaves text behind
      // it, which both readers must refuse.
      doc.insert(1 + at, kind);
      bool libraryAccepts = nlohmann::json::accept(doc);
      try {
        Value v = parse(doc);
        ASSERT_TRUE(libraryAccepts) << doc;
        EXPECT_EQ(v.text, nlohmann::json::parse(doc).get<std::string>()) << doc;
      } catch (const ParseException&) {
        EXPECT_FALSE(libraryAccepts) << doc;
      }
    }
}

TEST(JsonValue, AgreesWithTheLibraryReaderOnMutatedDocuments) {
  std::vector<std::string> seeds = {
      R"({"$type":"Stdout","msg":{"$type":"Print","s":"a\nb\"c\u00e9\ud83d\ude00"}})",
      R"([1, -2.5e-3, 0, true, false, null, "x", {"k": [[], {}]}, 9223372036854775807])",
      "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"",
  };
  // The fixed start value gives the same documents on every run, so a failing one comes back.
  std::mt19937 rng(12345);
  // Bytes are drawn singly, so the UTF-8 lead and continuation bytes at the end mostly form broken
  // sequences.
  const std::string alphabet = "{}[]\",:\\u0123456789abcdefnrtlsE.+- \n\xc3\xa9\xed\xf0\x80\xbf";
  for (int round = 0; round < 20000; ++round) {
    std::string doc = seeds[rng() % seeds.size()];
    for (int edits = 1 + rng() % 3; edits > 0; --edits) {
      // `at` may equal the size, which lets an insertion append; erasing and replacing need an
      // existing byte and leave the text alone there.
      size_t at = rng() % (doc.size() + 1);
      switch (rng() % 3) {
        case 0: doc.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        case 1:
          if (at < doc.size()) doc.erase(at, 1);
          break;
        default:
          if (at < doc.size()) doc[at] = alphabet[rng() % alphabet.size()];
          break;
      }
    }
    bool libraryAccepts = nlohmann::json::accept(doc);
    // The library also refuses numbers beyond a double's range, which are JSON.
    if (!libraryAccepts && doc.find('e') != std::string::npos) {
      // `accept` gives no reason, so the text is parsed again for the exception's type. A number
      // out of range skips the round, while a syntax error goes on to the comparison.
      try {
        (void)nlohmann::json::parse(doc);
      } catch (const nlohmann::json::out_of_range&) {
        continue;
      } catch (const nlohmann::json::parse_error&) {
      }
    }
    try {
      Value v = parse(doc);
      // Must come before the comparison, whose library parse would throw its own exception on a
      // text it refuses.
      ASSERT_TRUE(libraryAccepts) << doc;
      ASSERT_EQ(asLibraryValue(v), nlohmann::json::parse(doc)) << doc;
    } catch (const ParseException&) {
      ASSERT_FALSE(libraryAccepts) << doc;
    }
  }
}

}  // namespace
}  // namespace zelk::json
