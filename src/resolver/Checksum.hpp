#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace resolver {

// An incremental SHA-1.
class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  void update(const void* data, size_t size);
  std::string hex();  // lower-case, 40 digits; ends the computation

  static std::string ofFile(const std::filesystem::path& file);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest a checksum file holds, as lower-case hex: the raw 16 or 20 bytes,
// or the first hex token of 32, 40, 64 or 128 digits ("<sum>  <file name>"
// included), else the hex tokens of the first line that has any, joined (a
// digest in groups, or without its leading zeros: digests compare as
// numbers). None when the text holds no digest.
std::optional<std::string> parseChecksum(const std::string& content);

// Lower-case hex of raw bytes, and the raw bytes of a hex text (none when
// it is not an even number of hex digits).
std::string hexOf(std::string_view bytes);
std::optional<std::string> bytesOfHex(const std::string& hex);

// Whether two hex digests name the same number (case and leading zeros ignored).
bool sameDigest(const std::string& a, const std::string& b);

}  // namespace resolver
