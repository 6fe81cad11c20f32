/*
 * Checks the text form and the 32-bit fold of a Uuid, using random values for the format and fixed
 * halves for exact results.
 */
#include "base/toolbox/Uuid.hpp"

#include <gtest/gtest.h>

namespace zelk::toolbox {
namespace {

TEST(Uuid, RandomOnesAreOfVersionFourInTheirTextForm) {
  std::string a = Uuid::random().text(), b = Uuid::random().text();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 36u);
  for (size_t i : {8, 13, 18, 23}) EXPECT_EQ(a[i], '-') << a;
  EXPECT_EQ(a[14], '4') << a;
  // The digit at index 19 carries the variant, whose two top bits are 10, which leaves 8, 9, a or
  // b.
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos) << a;
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef-"), std::string::npos) << a;
}

TEST(Uuid, TextAndFoldOfKnownHalves) {
  Uuid uuid{0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL};
  EXPECT_EQ(uuid.text(), "01234567-89ab-cdef-fedc-ba9876543210");
  // high ^ low is all ones, whose two halves cancel.
  EXPECT_EQ(uuid.hash32(), 0u);
  EXPECT_EQ((Uuid{0x0000000100000000ULL, 0}).hash32(), 1u);
}

}  // namespace
}  // namespace zelk::toolbox
