/*
 * Checks the header YAML reader from text to JSON value: which scalars stay strings, how tags,
 * aliases and document ends are read, where a value's index points and which input is refused. The
 * tables of cases go through read, which renders the result as compact JSON, so one string
 * comparison covers a whole tree. Two tests compare readFirstDocument with readWithParser on the
 * same text, by way of withIndices or readingOf, so that the two readings can't drift apart. The
 * failure tests use a template that turns an exception of the expected type into its message.
 */
#include "zelk/internal/HeaderYaml.hpp"

#include <gtest/gtest.h>

#include <random>

#include "base/json/Codec.hpp"

namespace zelk::internal {
namespace {

// The compact JSON text of the first document, or "<none>".
std::string read(const std::string& yaml) {
  // No document and a null document are different results: empty text gives the placeholder, while
  // the text null gives a value that prints as null.
  std::optional<json::Value> value = HeaderYaml::readFirstDocument(yaml);
  if (!value) return "<none>";
  return json::dump(json::toJson(*value));
}

// A value becomes JSON null when it is left empty, is the plain word null or carries the tag
// !!null. The tilde, Null, NULL and a quoted null stay text, and so does null in the place of a
// key.
TEST(HeaderYaml, EveryTextIsAStringAndOnlyTheJsonNullIsNull) {
  struct Case {
    std::string yaml;
    std::string json;
  } cases[] = {
      {"zelk-jvm-opts: -Xmx1g", R"({"zelk-jvm-opts":"-Xmx1g"})"},
      {"a: 42", R"({"a":"42"})"},
      {"a: 1.5", R"({"a":"1.5"})"},
      {"a: true", R"({"a":"true"})"},
      {"a: null", R"({"a":null})"},
      {"a:", R"({"a":null})"},
      {"a: ~", R"({"a":"~"})"},
      {"a: Null\nb: NULL", R"({"a":"Null","b":"NULL"})"},
      {"a: 'null'\nb: \"null\"", R"({"a":"null","b":"null"})"},
      {"a: !!null x", R"({"a":null})"},
      {"a: !!str null", R"({"a":"null"})"},
      {"a: !custom 7", R"({"a":"7"})"},
      {"a: nullable", R"({"a":"nullable"})"},
      {"{a: , b: ~, c: }", R"({"a":null,"b":"~","c":null})"},
      {"a: [~, null, x]", R"({"a":["~",null,"x"]})"},
      {"a:\n~: x", R"({"a":null,"~":"x"})"},
      {"a:\nnullable: x", R"({"a":null,"nullable":"x"})"},
      {"a:\n  b:\n~: x", R"({"a":{"b":null},"~":"x"})"},
      {"null: 1\n~: 2", R"({"null":"1","~":"2"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.yaml), c.json) << c.yaml;
}

// A sequence tagged !append is wrapped in an object whose one key is $zelkAppend. On a mapping or
// a scalar the tag changes nothing, and !appendx shows that the whole tag must match, not just its
// start.
TEST(HeaderYaml, AppendTagWrapsSequencesOnly) {
  struct Case {
    std::string yaml;
    std::string json;
  } cases[] = {
      {"a: !append [x, y]", R"({"a":{"$zelkAppend":["x","y"]}})"},
      {"a: !append\n  - x\n", R"({"a":{"$zelkAppend":["x"]}})"},
      {"a: [x, y]", R"({"a":["x","y"]})"},
      {"a: !append {x: y}", R"({"a":{"x":"y"}})"},
      {"a: !append x", R"({"a":"x"})"},
      {"a: !appendx [x]", R"({"a":["x"]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.yaml), c.json) << c.yaml;
}

// A bare --- opens a document that is null, whereas blank lines and comments open none. The byte
// order mark stands in a literal of its own because a hex escape takes in every hex digit that
// follows, and the a of the key is one. A key that is a collection is replaced by a text naming
// its place.
TEST(HeaderYaml, DocumentsAndShapes) {
  struct Case {
    std::string yaml;
    std::string json;
  } cases[] = {
      {"", "<none>"},
      {"  \n# only a comment\n", "<none>"},
      {"null", "null"},
      {"---\n", "null"},
      {"hello", R"("hello")"},
      {"a: 1\n---\nb: 2\n", R"({"a":"1"})"},
      {"\xEF\xBB\xBF"
       "a: ~",
       R"({"a":"~"})"},
      {"- [a, b]\n- {c: d}", R"([["a","b"],{"c":"d"}])"},
      {"a: &x [1, 2]\nb: *x", R"({"a":["1","2"],"b":["1","2"]})"},
      {"a: &x v\nb: *x", R"({"a":"v","b":"v"})"},
      {"? [k]\n: v", R"({"<sequence at line 1, column 3>":"v"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.yaml), c.json) << c.yaml;
}

// The value with the index of every node, to compare two readings whole.
std::string withIndices(const std::optional<json::Value>& value) {
  if (!value) return "<none>";
  // The index goes in front of the node's own JSON and the children follow in the same form, so
  // one shifted offset anywhere changes the text. The x of "a: x" adds 3:"x".
  std::string text = std::to_string(value->index) + ":" + json::dump(json::toJson(*value));
  for (const json::Value& item : value->items) text += " " + withIndices(item);
  return text;
}

// Headers of "key: value" lines of plain words are read without the YAML
// library; the reading must be the library's, with every index.
TEST(HeaderYaml, PlainLinesReadAsTheLibraryReadsThem) {
  // The two keys stand on either side of the bound. The longer one is also tried on a second line,
  // so the limit is checked beyond the first key.
  const std::string key1024(1024, 'k'), key1025(1025, 'k');  // the library's bound for a plain key
  const std::vector<std::string> headers = {
      "zelk-jvm-version: temurin:17", "zelk-jvm-version: temurin:17\n", "a: x\nbb: y\n", "a:    x", "a: b\na: c",
      "a_b.c-d: ./x/y.z", "k: 1.5", "k: true", "k: http://h:8080/a/b", "k: a,b=c+d@e", "k: ...", "k: a::b", "k: -x",
      "k: Null", "k: null", "k: ~", "k:", "k: a:", "k: a b", "k: a #c", "k: a\n\n", "k: a\r\n", "...: x", "/a: x",
      "- a", "--- a: b", "k: 'a'", "k: a\n  b", "\xEF\xBB\xBFk: a", "k: \xC3\xA9", "k: [a]", "k: *a", "k: &a b",
      "k: !t b", "k: a\nk2:", "null: x", "Null: x", "true: 1", "1: 2", key1024 + ": v", key1025 + ": v",
      "a: b\n" + key1025 + ": v",
      // lists of plain words under a key
      "k:\n  - a", "k:\n  - a\n  - b\n", "k:\n- a\n- b", "k:\n    - a\nj: b\nl:\n - c", "k:", "k:\nj: b",
      "k:\n  - a\n    - b", "k:\n  - a\n - b", "k:\n  - a\n  b", "k:\n  -a", "k:\n  - ", "k:\n  - a b", "k:\n  - null",
      "k:\n  - ~", "k:\n  - a:", "k:\n  - a:b", "k:\n  - -a", "k:\n  - a\n\nj: b", "k:\n  - [a]", "k:\n  - a\r\n",
      "k: \n  - a", "k:\n\t- a", "k:\n  - a\n  - b\nk:\n  - c", "- a\n- b", "k:\n  - a\n  -"};
  for (const std::string& yaml : headers) {
    SCOPED_TRACE(yaml);
    std::optional<json::Value> parsed;
    try {
      // The library's reading comes first and sets the expectation: if it throws, the other reader
      // must throw as well, otherwise both must give the same nodes and indices.
      parsed = HeaderYaml::readWithParser(yaml);
    } catch (const lang::RuntimeException& e) {
      EXPECT_THROW(HeaderYaml::readFirstDocument(yaml), lang::RuntimeException);
      continue;
    }
    EXPECT_EQ(withIndices(HeaderYaml::readFirstDocument(yaml)), withIndices(parsed));
  }
}

// The reading with every index, or the failure's message.
std::string readingOf(std::optional<json::Value> (*read)(std::string_view), const std::string& yaml) {
  // A failure becomes text like a reading does, so two readers agree on bad input only if their
  // messages are equal too.
  try {
    return withIndices(read(yaml));
  } catch (const lang::Throwable& failure) {
    return "failed: " + failure.message().value_or("");
  }
}

// Generated texts near the shortcut's border: plain lines with one to three
// edits drawn from the characters that decide which reader may take a line.
TEST(HeaderYaml, GeneratedLinesReadAsTheLibraryReadsThem) {
  // Some seeds sit one edit away from a change of meaning: erasing the s of nulls leaves null,
  // which is no longer a string, while erasing the x of xNull leaves Null, which still is.
  const std::vector<std::string> seeds = {"a: x", "zelk-jvm-version: temurin:17\nk: v\n", "k: a b\nl: 1.5", "k:\nl: ~",
                                          "k: nulls\nn: xNull"};
  // Characters are drawn byte by byte, so the edits also produce broken UTF-8 sequences and
  // partial byte order marks.
  const std::string alphabet = "aklnuNUL1-_.:/ #~'\"!&*[]{},|>\n\r\t\xC3\xA9\xEF\xBB\xBF";
  // The fixed seed gives the same texts on every run, so a failing one can be reproduced.
  std::mt19937 random(20270103);
  for (int round = 0; round < 20000; ++round) {
    std::string yaml = seeds[random() % seeds.size()];
    for (int edits = 1 + random() % 3; edits > 0; --edits) {
      // The position may be one past the end. An insertion there appends, while erasing and
      // replacing check for it and leave the text as it is. The added 1 also keeps the modulo from
      // dividing by zero once the text is empty.
      size_t at = random() % (yaml.size() + 1);
      char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: yaml.insert(at, 1, c); break;
        case 1:
          if (at < yaml.size()) yaml.erase(at, 1);
          break;
        default:
          if (at < yaml.size()) yaml[at] = c;
          break;
      }
    }
    ASSERT_EQ(readingOf(&HeaderYaml::readFirstDocument, yaml), readingOf(&HeaderYaml::readWithParser, yaml)) << yaml;
  }
}

TEST(HeaderYaml, ValuesKnowWhereTheyStart) {
  std::optional<json::Value> value = HeaderYaml::readFirstDocument("a: x\nbb: [y]");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->items[0].index, 3u);
  // In "a: x\nbb: [y]" the newline is byte 4 and bb starts at 5, so the bracket is at 9 and y at
  // 10. A sequence's index is that of its opening bracket.
  EXPECT_EQ(value->items[1].index, 9u);
  EXPECT_EQ(value->items[1].items[0].index, 10u);

  // Indices count bytes, whatever the characters before them.
  value = HeaderYaml::readFirstDocument("\xC3\xA9\xC3\xA9: x\nb: [\xC3\xA9, y]");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->items[0].index, 6u);
  EXPECT_EQ(value->items[1].index, 11u);
  // Both accented letters of the key take two bytes, which puts x at 6 and the bracket at 11. The
  // one inside the list fills 12 and 13, so y is at 16; counted in characters it would be at 13.
  EXPECT_EQ(value->items[1].items[1].index, 16u);
}

// The failure's message, or "<none>" when reading succeeds.
template <class E>
std::string failure(const std::string& yaml) {
  // An exception of another type is not caught here and fails the test, so the type is checked
  // along with the message.
  try {
    HeaderYaml::readFirstDocument(yaml);
  } catch (const E& e) {
    return *e.message();
  }
  return "<none>";
}

TEST(HeaderYaml, SyntaxErrorsNameTheProblemAndItsPlace) {
  // Columns in messages count from 1, unlike the indices of values: the star is at offset 3 and is
  // reported as column 4.
  EXPECT_EQ(failure<YamlSyntaxException>("a: *x"), "the referenced anchor is not defined at line 1, column 4");
  EXPECT_EQ(failure<YamlSyntaxException>("a: b: c"),
            "mapping values are not allowed in this context at line 1, column 5");
  EXPECT_NE(failure<YamlSyntaxException>("a: [1, 2"), "<none>");
  EXPECT_NE(failure<YamlSyntaxException>("a: \"unclosed"), "<none>");
}

std::string repeated(const std::string& part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

TEST(HeaderYaml, HostileHeadersAreRefused) {
  EXPECT_EQ(failure<YamlComposeException>("a: &x [1, *x]"),
            "Recursive alias *x at line 1, column 11: it names a node that contains it");
  EXPECT_EQ(failure<YamlComposeException>("a: &x {b: *x}"),
            "Recursive alias *x at line 1, column 11: it names a node that contains it");

  // Fifty aliases of collections are fine, the fifty-first is not.
  std::string fifty = "a: &x [1]\nb: [" + repeated("*x, ", 49) + "*x]\n";
  // The 49 repeats and the closing *x make exactly fifty aliases, the highest number accepted; the
  // next text has one more.
  EXPECT_EQ(failure<YamlComposeException>(fifty), "<none>");
  std::string fiftyOne = "a: &x [1]\nb: [" + repeated("*x, ", 50) + "*x]\n";
  EXPECT_EQ(failure<YamlComposeException>(fiftyOne).substr(0, 53),
            "Too many aliases of collections: more than 50, the ne");

  // Laughs: few aliases of collections, but each doubles the expansion.
  std::string laughs = "l0: &l0 [" + repeated("lol, ", 99) + "lol]\n";
  // Each level names the one before it twice. With 100 strings in l0, l20 would expand to 100 *
  // 2^20, about 105 million, from only 40 aliases, so the limit on their number would not stop it.
  for (int i = 1; i <= 20; ++i)
    laughs += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [*l" + std::to_string(i - 1) + ", *l" +
              std::to_string(i - 1) + "]\n";
  EXPECT_EQ(failure<YamlComposeException>(laughs).substr(0, 27), "Aliases expand to more than");

  // Scalar aliases are not counted, but what they copy is.
  std::string big = "a: &s " + repeated("x", 1 << 20) + "\nb: [" + repeated("*s, ", 20) + "*s]\n";
  // The 21 aliases of a text of 1,048,576 characters would copy about 22 million characters.
  EXPECT_EQ(failure<YamlComposeException>(big).substr(0, 27), "Aliases expand to more than");

  // The brackets are balanced, so the depth is the only thing to object to.
  EXPECT_EQ(failure<YamlComposeException>(repeated("[", 600) + repeated("]", 600)).substr(0, 30),
            "Nesting deeper than 256 levels");
  std::string blocks;
  // Line i is indented by i blanks, which makes every k the child of the one above and nests 600
  // block mappings.
  for (int i = 0; i < 600; ++i) blocks += std::string(static_cast<size_t>(i), ' ') + "k:\n";
  EXPECT_NE(failure<lang::RuntimeException>(blocks), "<none>");
  // These texts are both unclosed and very deep, so either problem may be reported. What counts is
  // that reading ends in an exception and does not exhaust the stack.
  EXPECT_NE(failure<lang::RuntimeException>(repeated("[", 100000)), "<none>");
  EXPECT_NE(failure<lang::RuntimeException>(repeated("{a: ", 100000)), "<none>");
}

}  // namespace
}  // namespace zelk::internal
