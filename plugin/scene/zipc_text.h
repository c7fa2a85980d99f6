#pragma once
// ZipcText: "ZIPC", the raw byte count and the compressed byte count (each as
// HexLittleEndian32), then base64 of the zlib stream (level 1) of the array's
// raw little-endian bytes. A failed compression leaves the writer's error text.
#include <cstdint>
#include <string>

inline constexpr const char* kFloatZipcError = "CMPRESS_ERROR";
inline constexpr const char* kIntZipcError = "CMPS_ERROR";

void FloatArrayToZipc(const float* values, uint64_t count, std::string& out);
void IntArrayToZipc(const int* values, uint64_t count, std::string& out);

// The four bytes of v, least significant first, two uppercase hex digits each.
std::string HexLittleEndian32(uint32_t v);
// `digits` uppercase hexadecimal digits of value, most significant first.
std::string ByteToHex(uint32_t value, int digits);
