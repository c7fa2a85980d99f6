#include "zipc_text.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "base64.h"

namespace {

void RemoveLineFeeds(std::string& text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
}

// The header carries the raw size in 32 bits and zlib's one-shot call takes a
// 32-bit length here: anything of 4 GiB or more fails instead of being cut.
bool ArrayToZipc(const void* values, uint64_t count, std::string& out) {
  constexpr uint64_t kMaxBytes = std::numeric_limits<uint32_t>::max();
  if (count > kMaxBytes / 4) return false;
  const uLong raw = static_cast<uLong>(count * 4);
  uLongf packedSize = compressBound(raw);
  std::unique_ptr<Bytef[]> packed(new Bytef[packedSize]);
  if (compress2(packed.get(), &packedSize, static_cast<const Bytef*>(values), raw, 1) != Z_OK) {
    return false;
  }
  // The header goes in front of the base64 text, which is built in place.
  std::string text = Base64Encode(packed.get(), packedSize, false);
  RemoveLineFeeds(text);
  text.insert(0, "ZIPC" + HexLittleEndian32(static_cast<uint32_t>(raw)) +
                     HexLittleEndian32(static_cast<uint32_t>(packedSize)));
  RemoveLineFeeds(text);
  out = std::move(text);
  return true;
}

}  // namespace

void FloatArrayToZipc(const float* values, uint64_t count, std::string& out) {
  if (!ArrayToZipc(values, count, out)) out = kFloatZipcError;
}

void IntArrayToZipc(const int* values, uint64_t count, std::string& out) {
  if (!ArrayToZipc(values, count, out)) out = kIntZipcError;
}

std::string HexLittleEndian32(uint32_t v) {
  std::string text;
  text.reserve(8);
  for (int i = 0; i < 4; ++i) {
    text += ByteToHex(v % 256, 2);
    v /= 256;
  }
  return text;
}

std::string ByteToHex(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < digits; ++i) {
    const unsigned shift = 4u * static_cast<unsigned>(i);
    text.insert(text.begin(), shift < 32 ? kDigits[(value >> shift) & 15] : '0');
  }
  return text;
}
