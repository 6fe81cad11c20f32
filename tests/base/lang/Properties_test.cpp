/*
 * Checks that `readProperties` turns the bytes of a properties text into a map of UTF-8 keys and
 * values.
 */
#include "base/lang/Properties.hpp"

#include <gtest/gtest.h>

#include "base/lang/Throwable.hpp"

namespace zelk::lang {
namespace {

TEST(Properties, EntriesAndSeparators) {
  // Blanks around the separator are dropped, but those after the value stay, as in "4 ". Only the
  // first separator counts, so g is "x=y", and the later h wins.
  auto p = readProperties(
      "#comment\n! other comment\n\n  a=1\nb:2\nc 3\nd = 4 \ne\n  f\t=\t\n"
      "g=x=y\nh=first\nh=second\r\ni=crlf\r\nj=cr\rk=end");
  std::map<std::string, std::string> expected{{"a", "1"},    {"b", "2"},  {"c", "3"},   {"d", "4 "},
                                              {"e", ""},     {"f", ""},   {"g", "x=y"}, {"h", "second"},
                                              {"i", "crlf"}, {"j", "cr"}, {"k", "end"}};
  EXPECT_EQ(p, expected);
}

TEST(Properties, Escapes) {
  // An unknown escape loses just its backslash, and the byte \xe9 is read as Latin-1. A continued
  // line drops its leading blanks. Two backslashes at a line's end are an escaped one, so `next`
  // stays a separate entry.
  auto p = readProperties(
      "jvm=zulu\\:25\n"
      "key\\ with\\=odd\\:chars=v\n"
      "esc=\\t\\n\\r\\f\\\\\\q\n"
      "uni=\\u00e9\\u20AC\\ud83d\\ude00\n"
      "latin=\xe9\n"
      "multi=one \\\n    two\\\n\n"
      "evenbackslashes=a\\\\\n"
      "next=n\n");
  EXPECT_EQ(p["jvm"], "zulu:25");
  EXPECT_EQ(p["key with=odd:chars"], "v");
  EXPECT_EQ(p["esc"], "\t\n\r\f\\q");
  EXPECT_EQ(p["uni"], "\u00e9\u20ac\U0001F600");
  EXPECT_EQ(p["latin"], "\u00e9");
  EXPECT_EQ(p["multi"], "one two");
  EXPECT_EQ(p["evenbackslashes"], "a\\");
  EXPECT_EQ(p["next"], "n");
}

TEST(Properties, MalformedUnicodeEscapeFails) {
  EXPECT_THROW(readProperties("a=\\u12"), lang::IllegalArgumentException);
  EXPECT_THROW(readProperties("a=\\u12zz"), lang::IllegalArgumentException);
}

}  // namespace
}  // namespace zelk::lang
