#pragma once
// The reading side of a compressed array text, as the scripting side does it.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace scenetest {

// Standard-alphabet base64 with "=" padding; throws on anything else.
std::string DecodeBase64(std::string_view text);

struct DecodedZipc {
  bool ok = false;
  std::string error;
  uint32_t rawSize = 0;     // from the header
  uint32_t packedSize = 0;  // from the header
  std::string bytes;        // the inflated array bytes
};
DecodedZipc DecodeZipc(std::string_view text);

// The text of `count` 4-byte elements built the plain way, one step after the
// other: zlib's compress2 at level 1, OpenSSL's base64 of the whole stream,
// the header in front. The writers must match it byte for byte.
std::string ReferenceZipc(const void* values, uint64_t count);

template <class T>
std::vector<T> ZipcValues(std::string_view text) {
  const DecodedZipc d = DecodeZipc(text);
  std::vector<T> values(d.bytes.size() / sizeof(T));
  if (!values.empty()) std::memcpy(values.data(), d.bytes.data(), values.size() * sizeof(T));
  return values;
}

}  // namespace scenetest
