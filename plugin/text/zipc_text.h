#pragma once
// ZipcText: "ZIPC", the raw byte count and the compressed byte count (each as
// HexLittleEndian32), then base64 of the zlib stream (level 1) of the array's
// raw little-endian bytes. A failed compression leaves the writer's error text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ostrivel {

inline constexpr const char* kFloatZipcError = "CMPRESS_ERROR";
inline constexpr const char* kIntZipcError = "CMPS_ERROR";

void FloatArrayToZipc(const float* values, uint64_t count, std::string& out);
void IntArrayToZipc(const int* values, uint64_t count, std::string& out);

// The two steps of every writer, for callers that spread the base64 of one
// array over threads. StartZipc compresses `count` 4-byte elements into
// `stream` and makes `out` the whole text's length, its header written; false
// (`out` untouched) when the array cannot be compressed. WriteZipcBase64 then
// fills in the base64 of stream bytes [first, last); pieces may run at once
// when each starts at a multiple of 3 and all but the last end at one.
struct ZipcStream {
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0;
};
bool StartZipc(const void* values, uint64_t count, ZipcStream& stream, std::string& out);
void WriteZipcBase64(const ZipcStream& stream, size_t first, size_t last, std::string& out);

// The four bytes of v, least significant first, two uppercase hex digits each.
std::string HexLittleEndian32(uint32_t v);
// `digits` uppercase hexadecimal digits of value, most significant first.
std::string ByteToHex(uint32_t value, int digits);

}  // namespace ostrivel
