/*
 * Hashes the bytes with OpenSSL's one-shot EVP_Digest using MD5 and spells the 16-byte digest as
 * hexadecimal, high nibble first.
 */
#include "md5_hex.h"

#include <openssl/evp.h>

#include <stdexcept>

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Throws if OpenSSL reports failure or gives a digest that is not 16 bytes long.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1 || size != 16) {
    throw std::runtime_error("MD5 digest failed");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (unsigned i = 0; i < 16; ++i) {
    // A digest byte of 0xA3 becomes "a" from its high nibble, then "3" from its low one.
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return hex;
}
