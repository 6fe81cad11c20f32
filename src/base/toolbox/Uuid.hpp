#pragma once

#include <cstdint>
#include <string>

namespace zelk::toolbox {

// A 128-bit UUID as its two halves, most significant first.
struct Uuid {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  // A random one of version 4 (variant 2).
  static Uuid random();

  // The 36-character text form: lower-case hexadecimal, "-" after the 8th,
  // 12th, 16th and 20th digit.
  std::string text() const;

  // The halves folded into 32 bits: the upper and lower 32 bits of
  // high ^ low, exclusive-or'd.
  std::uint32_t hash32() const;
};

}  // namespace zelk::toolbox
