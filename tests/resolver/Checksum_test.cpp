#include "resolver/Checksum.hpp"

#include <gtest/gtest.h>

namespace resolver {
namespace {

TEST(Checksum, ComputesSha1) {
  Sha1 sha;
  sha.update("abc", 3);
  EXPECT_EQ(sha.hex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Checksum, ReadsTheFormsChecksumFilesTake) {
  const std::string sum = "a9993e364706816aba3e25717850c26c9cd0d89d";
  struct Case {
    std::string content;
    std::optional<std::string> expected;
  } cases[] = {
      {sum, sum},
      {"A9993E364706816ABA3E25717850C26C9CD0D89D\n", sum},
      {sum + "\r\n", sum},
      {"  " + sum + " \n", sum},
      {"\n" + sum + "\n", sum},
      {sum + "\nsecond line", sum},
      {sum.substr(0, 32), sum.substr(0, 32)},
      {sum + sum + sum.substr(0, 48), sum + sum + sum.substr(0, 48)},
      {sum.substr(0, 39) + "g\n", std::nullopt},
      {sum + "  abc.jar\n", sum},
      {"SHA1(abc.jar)= " + sum, sum},
      {"a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d", sum},
      {std::string("\xa9\x99\x3e\x36\x47\x06\x81\x6a\xba\x3e\x25\x71\x78\x50\xc2\x6c\x9c\xd0\xd8\x9d", 20), sum},
      // Written as a number, without its leading zeros: its digits stand.
      {"f21ff93440ce46ec387b10cbe55a935aa6fb7e\n", "f21ff93440ce46ec387b10cbe55a935aa6fb7e"},
      {"f21ff93 440ce46ec387b10cbe55a935aa6fb7e", "f21ff93440ce46ec387b10cbe55a935aa6fb7e"},
      {"<html>not found</html>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseChecksum(c.content), c.expected) << c.content;
}

TEST(Checksum, ComparesDigestsAsNumbers) {
  EXPECT_TRUE(sameDigest("00ab", "AB"));
  EXPECT_TRUE(
      sameDigest(*parseChecksum("f21ff93440ce46ec387b10cbe55a935aa6fb7e"), "00f21ff93440ce46ec387b10cbe55a935aa6fb7e"));
  EXPECT_FALSE(sameDigest("ab", "ac"));
  EXPECT_FALSE(sameDigest("(none)", "a9993e36"));
  EXPECT_FALSE(sameDigest("ab", "abc"));
  EXPECT_TRUE(sameDigest("0", ""));
}

}  // namespace
}  // namespace resolver
