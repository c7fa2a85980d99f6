/*
 * Builds the value of the store's Authorization header with OpenSSL. An HMAC-SHA1 of the key time
 * becomes the signing key, which signs a text holding the SHA-1 of the canonical request: the
 * lower-case method, the raw path, and the sorted, encoded parameters and headers. Digests are
 * written as lower-case hex.
 */
#include "cos_sign.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cctype>

#include "text.h"

namespace qcloud_cos {
namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
  // Two lower-case digits per byte, high half first: 0x3a gives "3a".
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string HmacSha1Hex(const std::string& key, const std::string& data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &size);
  return Hex(mac, size);
}

std::string Sha1Hex(const std::string& data) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return Hex(digest, sizeof digest);
}

// Lower-cased, encoded and sorted: the "a=1&b=2" text and the "a;b" name list.
struct Canonical {
  std::string pairs;
  std::string names;
};

Canonical CanonicalOf(const SignedFields& fields) {
  std::map<std::string, std::string> sorted;
  // Names are lower-cased, then encoded, and values are encoded; the map sorts by encoded name,
  // and names that differ only in case keep one value.
  for (const auto& [name, value] : fields) sorted[CosUrlEncode(ostrivel::Lower(name))] = CosUrlEncode(value);
  Canonical out;
  for (const auto& [name, value] : sorted) {
    // Separators go only between entries; empty fields give two empty strings.
    if (!out.pairs.empty()) {
      out.pairs += '&';
      out.names += ';';
    }
    out.pairs += name + "=" + value;
    out.names += name;
  }
  return out;
}

}  // namespace

std::string CosUrlEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // "a b/c" encodes as "a%20b%2Fc".
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::string CosAuthorization(const SignInput& in) {
  // The key time is "start;end" in seconds and is used both as the signed text and in the header.
  const std::string keyTime = std::to_string(in.startTime) + ";" + std::to_string(in.endTime);
  const Canonical params = CanonicalOf(in.params);
  const Canonical headers = CanonicalOf(in.headers);
  // The signing key is the hex text of this first HMAC, used itself as the key of the second.
  const std::string signKey = HmacSha1Hex(in.secretKey, keyTime);
  const std::string httpString =
      ostrivel::Lower(in.method) + "\n" + in.path + "\n" + params.pairs + "\n" + headers.pairs + "\n";
  const std::string stringToSign = "sha1\n" + keyTime + "\n" + Sha1Hex(httpString) + "\n";
  return "q-sign-algorithm=sha1&q-ak=" + in.secretId + "&q-sign-time=" + keyTime +
         "&q-key-time=" + keyTime + "&q-header-list=" + headers.names +
         "&q-url-param-list=" + params.names +
         "&q-signature=" + HmacSha1Hex(signKey, stringToSign);
}

}  // namespace qcloud_cos
