#include "text/zipc_text.h"

#include <zlib.h>

#include <limits>
#include <memory>

#include "text/base64.h"

namespace ostrivel {
namespace {

constexpr size_t kHeaderLength = 20;

// The header carries the raw size in 32 bits and zlib's one-shot call takes a
// 32-bit length here: anything of 4 GiB or more fails instead of being cut.
bool ArrayToZipc(const void* values, uint64_t count, std::string& out) {
  ZipcStream stream;
  if (!StartZipc(values, count, stream, out)) return false;
  WriteZipcBase64(stream, 0, stream.size, out);
  return true;
}

}  // namespace

bool StartZipc(const void* values, uint64_t count, ZipcStream& stream, std::string& out) {
  constexpr uint64_t kMaxBytes = std::numeric_limits<uint32_t>::max();
  if (count > kMaxBytes / 4) return false;
  const uLong raw = static_cast<uLong>(count * 4);
  uLongf packedSize = compressBound(raw);
  stream.bytes.reset(new unsigned char[packedSize]);
  if (compress2(stream.bytes.get(), &packedSize, static_cast<const Bytef*>(values), raw, 1) !=
      Z_OK) {
    return false;
  }
  stream.size = packedSize;
  // The header first and the base64 in its place behind it: the encoder
  // writes no line feeds, so there is nothing to remove afterwards.
  out.assign(kHeaderLength + Base64Length(stream.size), '\0');
  const std::string header = "ZIPC" + HexLittleEndian32(static_cast<uint32_t>(raw)) +
                             HexLittleEndian32(static_cast<uint32_t>(packedSize));
  out.replace(0, kHeaderLength, header);
  return true;
}

void WriteZipcBase64(const ZipcStream& stream, size_t first, size_t last, std::string& out) {
  Base64EncodeTo(stream.bytes.get() + first, last - first, false,
                 out.data() + kHeaderLength + first / 3 * 4);
}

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

}  // namespace ostrivel
