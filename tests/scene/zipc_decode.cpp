/*
 * Reads and builds the compressed array texts: a "ZIPC" tag, two 8-digit hex fields giving the raw
 * and packed byte counts with the lowest byte first, then the base64 of a zlib stream. DecodeZipc
 * checks the header, base64-decodes the rest, compares its length with the packed count and
 * inflates it to exactly the raw count, putting any failure into the result instead of throwing.
 * ReferenceZipc writes the same layout with compress2 and OpenSSL's base64, so tests can compare
 * the library's writers with it byte for byte.
 */
#include "zipc_decode.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <vector>


namespace scenetest {

// Decodes four characters at a time into 24 bits. "=" is allowed only in the last two places of
// the final group, and once a pad appears only pads may follow; each pad drops one output byte.
std::string DecodeBase64(std::string_view text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) throw std::invalid_argument("base64 length");
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t group = 0;
    int pads = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      uint32_t v = 0;
      if (c == '=') {
        if (i + 4 != text.size() || k < 2) throw std::invalid_argument("base64 padding");
        ++pads;
      } else {
        if (pads) throw std::invalid_argument("base64 padding");
        const auto at = kAlphabet.find(c);
        if (at == std::string::npos) throw std::invalid_argument("base64 character");
        v = static_cast<uint32_t>(at);
      }
      group = (group << 6) | v;
    }
    out += static_cast<char>(group >> 16);
    if (pads < 2) out += static_cast<char>((group >> 8) & 0xff);
    if (pads < 1) out += static_cast<char>(group & 0xff);
  }
  return out;
}

namespace {
// The eight digits hold the bytes lowest first, so the pairs are read from last to first:
// "01000000" gives 1.
uint32_t ReadHex32(std::string_view eight) {
  uint32_t value = 0;
  for (int byte = 3; byte >= 0; --byte) {
    value = (value << 8) | static_cast<uint32_t>(std::stoul(std::string(eight.substr(2 * byte, 2)),
                                                            nullptr, 16));
  }
  return value;
}
}  // namespace

DecodedZipc DecodeZipc(std::string_view text) {
  DecodedZipc d;
  try {
    if (text.size() < 20 || text.substr(0, 4) != "ZIPC") {
      d.error = "no ZIPC header";
      return d;
    }
    d.rawSize = ReadHex32(text.substr(4, 8));
    d.packedSize = ReadHex32(text.substr(12, 8));
    const std::string packed = DecodeBase64(text.substr(20));
    if (packed.size() != d.packedSize) {
      d.error = "packed size mismatch";
      return d;
    }
    d.bytes.resize(d.rawSize);
    uLongf size = d.rawSize;
    // uncompress refuses a null destination; keep one byte for empty arrays.
    std::string sink(d.rawSize ? 0 : 1, '\0');
    Bytef* target = d.rawSize ? reinterpret_cast<Bytef*>(d.bytes.data())
                              : reinterpret_cast<Bytef*>(sink.data());
    if (!d.rawSize) size = 1;
    const int rc = uncompress(target, &size, reinterpret_cast<const Bytef*>(packed.data()),
                              packed.size());
    // Inflating must give exactly rawSize bytes; a shorter result counts as a failure too.
    if (rc != Z_OK || size != d.rawSize) {
      d.error = "inflate failed: " + std::to_string(rc);
      return d;
    }
    d.ok = true;
  } catch (const std::exception& e) {
    d.error = e.what();
  }
  return d;
}

std::string ReferenceZipc(const void* values, uint64_t count) {
  const uLong raw = static_cast<uLong>(count * 4);
  uLongf packedSize = compressBound(raw);
  std::vector<Bytef> packed(packedSize);
  if (compress2(packed.data(), &packedSize, static_cast<const Bytef*>(values), raw, 1) != Z_OK)
    throw std::runtime_error("compress2");
  // Four characters per three bytes, rounded up, plus one for the terminator that EVP_EncodeBlock
  // writes; the string is then cut to the length it returns.
  std::string base64(4 * ((packedSize + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), packed.data(),
                                static_cast<int>(packedSize));
  base64.resize(static_cast<size_t>(n));
  std::string text = "ZIPC";
  for (const uint32_t v : {static_cast<uint32_t>(raw), static_cast<uint32_t>(packedSize)}) {
    char hex[9];
    // Prints the bytes lowest first, the order ReadHex32 expects.
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", v & 255, v >> 8 & 255, v >> 16 & 255,
                  v >> 24);
    text += hex;
  }
  return text + base64;
}

}  // namespace scenetest
