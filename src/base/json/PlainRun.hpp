#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelk::json {

// The length of the run of bytes from `begin` that stand in a JSON string as
// they are: from the blank up to (not including) `limit`, but the quote and
// the backslash. The writer's limit is 0x7f, the reader's 0x80. Sixteen bytes
// at a time, through the compiler's vector extension (plain SSE2 on x86-64):
// texts can be whole environment variables and class-path entries.
inline size_t plainRun(const char* begin, const char* end, unsigned char limit) {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  const char* p = begin;
  for (; end - p >= static_cast<ptrdiff_t>(sizeof(Bytes)); p += sizeof(Bytes)) {
    Bytes b;
    std::memcpy(&b, p, sizeof b);
    auto special = (b < 0x20) | (b >= limit) | (b == '"') | (b == '\\');
    uint64_t halves[2];
    std::memcpy(halves, &special, sizeof halves);
    if (halves[0] | halves[1]) break;
  }
  for (; p != end; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= limit || c == '"' || c == '\\') break;
  }
  return static_cast<size_t>(p - begin);
}

}  // namespace zelk::json
