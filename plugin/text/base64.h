#pragma once
#include <cstddef>
#include <string>

namespace ostrivel {

// Base64 without line breaks. The standard alphabet pads with "="; the
// URL-safe one uses "-" and "_" and pads with ".".
std::string Base64Encode(const unsigned char* bytes, size_t length, bool urlSafe);

// The characters Base64Encode gives for `length` bytes: (length + 2) / 3 * 4.
inline size_t Base64Length(size_t length) { return (length + 2) / 3 * 4; }
// Writes those characters to `out`. Pieces of a longer input encode alone
// when every piece but the last holds a multiple of 3 bytes.
void Base64EncodeTo(const unsigned char* bytes, size_t length, bool urlSafe, char* out);

}  // namespace ostrivel
