/*
 * Computes SHA-1 digests through OpenSSL, and reads, converts and compares digests given as text
 * or raw bytes. Data goes block by block into one digest context until `hex` closes it and returns
 * lower-case hex. `parseChecksum` brings the content of a checksum file or header to the same
 * form, and `sameDigest` then compares two digests as numbers, so a record written without its
 * leading zeros still matches.
 */
#include "resolver/Checksum.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/lang/Throwable.hpp"
#include "base/toolbox/Text.hpp"

namespace resolver {

// Owns the OpenSSL context for the lifetime of one `Sha1`; defined here, it keeps OpenSSL's types
// out of the header.
struct Sha1::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha1::Sha1() : state_(std::make_unique<State>()) { EVP_DigestInit_ex(state_->ctx, EVP_sha1(), nullptr); }
// Defaulted here, where `State` is complete: `unique_ptr` cannot delete a type that is only
// declared.
Sha1::~Sha1() = default;

void Sha1::update(const void* data, size_t size) { EVP_DigestUpdate(state_->ctx, data, size); }

namespace {
std::string toHex(const unsigned char* bytes, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

bool isHex(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool isDigestLength(size_t n) { return n == 32 || n == 40 || n == 64 || n == 128; }

// The digest of a file that holds one digest and perhaps a line end, the
// shape nearly every checksum file has: what the general reading below
// finds for it, without its copies.
std::optional<std::string> loneDigest(const std::string& content) {
  size_t end = content.find_last_not_of(" \t\r\n\v\f");
  if (end == std::string::npos || !isDigestLength(end + 1)) return std::nullopt;
  std::string digest = content.substr(0, end + 1);
  if (!isHex(digest)) return std::nullopt;
  return zelk::toolbox::asciiLower(digest);
}

// `digest` without its leading zeros.
std::string_view significant(const std::string& digest) {
  // The view points into `digest`, which must outlive it.
  size_t first = digest.find_first_not_of('0');
  return first == std::string::npos ? std::string_view() : std::string_view(digest).substr(first);
}
}  // namespace

std::string Sha1::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Finalising closes the context and nothing here starts it again, so no `update` or second `hex`
  // may follow.
  EVP_DigestFinal_ex(state_->ctx, digest, &size);
  return toHex(digest, size);
}

std::string Sha1::ofFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw zelk::lang::NoSuchFileException(file.string());
  Sha1 sha;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last block is usually short, so only the bytes read count: a file of 70000 bytes arrives
    // as 65536 and then 4464.
    sha.update(buffer.data(), static_cast<size_t>(in.gcount()));
  }
  return sha.hex();
}

std::optional<std::string> parseChecksum(const std::string& content) {
  if (std::optional<std::string> digest = loneDigest(content)) return digest;
  if (content.size() == 16 || content.size() == 20) {
    std::string text = zelk::toolbox::asciiLower(content);
    bool printable = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
    // Content of this size made up of hex digits alone is taken as text, not raw bytes, and goes
    // on to the line reading, which returns it as a short digest.
    if (!printable) return toHex(reinterpret_cast<const unsigned char*>(content.data()), content.size());
  }
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    std::string compact;
    for (char c : zelk::toolbox::asciiLower(line))
      if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    // The whole line is tried first, without its blanks, so ten groups of four digits are found as
    // one digest of 40.
    if (isHex(compact) && isDigestLength(compact.size())) return compact;
    std::istringstream tokens(zelk::toolbox::asciiLower(line));
    std::string token, joined;
    while (tokens >> token) {
      if (isHex(token) && isDigestLength(token.size())) return token;
      if (isHex(token)) joined += token;
    }
    // Last, the line's hex tokens together: a digest split in groups, or
    // one written without its leading zeros, which compares as a number.
    if (isHex(joined)) return joined;
  }
  return std::nullopt;
}

std::string hexOf(std::string_view bytes) {
  return toHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<std::string> bytesOfHex(const std::string& hex) {
  if (hex.size() % 2 != 0 || !isHex(hex)) return std::nullopt;
  std::string bytes;
  // `isHex` has passed every digit, so `stoi` gets a valid pair and cannot throw.
  for (size_t i = 0; i < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

bool sameDigest(const std::string& a, const std::string& b) {
  std::string_view x = significant(a), y = significant(b);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // This form of `equal` compares lengths too: "00ab" and "AB" both come down to two digits and
  // match, "ab" and "abc" do not.
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [&](char c, char d) { return lower(c) == lower(d); });
}

}  // namespace resolver
