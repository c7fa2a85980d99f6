/*
 * Hashes the bytes of two views as one MD5 message through an OpenSSL EVP context and spells the
 * 16-byte digest as 32 lowercase hex digits. Any failed step, or a digest that is not 16 bytes
 * long, throws std::runtime_error, and the unique_ptr frees the context on every path, including
 * the throw.
 */
#include "text/md5_hex.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace ostrivel {

std::string Md5Hex(std::string_view first, std::string_view second) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), first.data(), first.size()) != 1 ||
      EVP_DigestUpdate(context.get(), second.data(), second.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &size) != 1 || size != 16) {
    throw std::runtime_error("MD5 digest failed");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (unsigned i = 0; i < 16; ++i) {
    // The high nibble comes first, so the byte 0xA7 becomes "a" followed by "7".
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace ostrivel
