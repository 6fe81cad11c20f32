/*
 * Generates UUIDs from a per-thread pseudo-random generator, formats them and folds them to 32
 * bits.
 */
#include "base/toolbox/Uuid.hpp"

#include <cstdio>
#include <random>

namespace zelk::toolbox {

Uuid Uuid::random() {
  // Seeded once per thread, so no locking is needed.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  Uuid uuid{generator(), generator()};
  uuid.high = (uuid.high & ~std::uint64_t{0xF000}) | std::uint64_t{0x4000};
  // Sets the top two bits to 10, so the fourth group starts with 8, 9, a or b.
  uuid.low = (uuid.low & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{0x8} << 60);
  return uuid;
}

std::string Uuid::text() const {
  // 36 characters plus the terminating null.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

std::uint32_t Uuid::hash32() const {
  std::uint64_t folded = high ^ low;
  return static_cast<std::uint32_t>(folded >> 32) ^ static_cast<std::uint32_t>(folded);
}

}  // namespace zelk::toolbox
