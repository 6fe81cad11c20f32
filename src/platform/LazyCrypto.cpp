// OpenSSL's libcrypto, loaded when the first checksum is computed.
#include <openssl/evp.h>

#include "platform/LazyLibrary.hpp"

namespace {
// The static is built on the first call, and the library is opened later still, when a forwarder
// asks for a symbol.
platform::LazyLibrary& libcrypto() {
  static platform::LazyLibrary library("libcrypto.so.3");
  return library;
}
}  // namespace

// Each line defines a function under OpenSSL's own name with C linkage, so ordinary EVP calls bind
// here; the forwarder's slot keeps the address after the first lookup.
ZELK_LAZY_FORWARD(libcrypto, EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())
ZELK_LAZY_FORWARD(libcrypto, void, EVP_MD_CTX_free, (EVP_MD_CTX * context), (context))
ZELK_LAZY_FORWARD(libcrypto, const EVP_MD*, EVP_sha1, (void), ())
ZELK_LAZY_FORWARD(libcrypto, int, EVP_DigestInit_ex, (EVP_MD_CTX * context, const EVP_MD* type, ENGINE* engine),
                  (context, type, engine))
ZELK_LAZY_FORWARD(libcrypto, int, EVP_DigestUpdate, (EVP_MD_CTX * context, const void* data, size_t size),
                  (context, data, size))
ZELK_LAZY_FORWARD(libcrypto, int, EVP_DigestFinal_ex, (EVP_MD_CTX * context, unsigned char* digest, unsigned int* size),
                  (context, digest, size))
