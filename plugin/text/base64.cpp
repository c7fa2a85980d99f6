/*
 * Encodes bytes as base64 using either the standard or the URL-safe alphabet. Base64Encode sizes a
 * string with Base64Length, and Base64EncodeTo fills it in place, turning every three bytes into
 * four characters and padding the tail.
 */
#include "text/base64.h"

namespace ostrivel {

std::string Base64Encode(const unsigned char* bytes, size_t length, bool urlSafe) {
  // Base64EncodeTo writes without bounds checks, so the string must already have its full length.
  std::string out(Base64Length(length), '\0');
  Base64EncodeTo(bytes, length, urlSafe, out.data());
  return out;
}

void Base64EncodeTo(const unsigned char* bytes, size_t length, bool urlSafe, char* o) {
  static constexpr char kStandard[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static constexpr char kUrlSafe[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const char* alphabet = urlSafe ? kUrlSafe : kStandard;
  // The URL-safe form pads with '.' instead of '='.
  const char pad = urlSafe ? '.' : '=';

  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
    *o++ = alphabet[b0 >> 2];
    *o++ = alphabet[((b0 << 4) & 63) | (b1 >> 4)];
    *o++ = alphabet[((b1 << 2) & 63) | (b2 >> 6)];
    *o++ = alphabet[b2 & 63];
  }
  const size_t rest = length - i;
  // Two leftover bytes give three characters and one pad. One leftover byte gives two characters
  // and two pads.
  if (rest == 2) {
    const unsigned b0 = bytes[i], b1 = bytes[i + 1];
    *o++ = alphabet[b0 >> 2];
    *o++ = alphabet[((b0 << 4) & 63) | (b1 >> 4)];
    *o++ = alphabet[(b1 & 15) << 2];
    *o++ = pad;
  } else if (rest == 1) {
    const unsigned b0 = bytes[i];
    *o++ = alphabet[b0 >> 2];
    *o++ = alphabet[(b0 & 3) << 4];
    *o++ = pad;
    *o++ = pad;
  }
}

}  // namespace ostrivel
