// Fuzzes the object store's XML error reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "error_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qcloud_cos::CosResult result;
  qcloud_cos::ReadErrorReply(std::string_view(reinterpret_cast<const char*>(data), size), result);
  return 0;
}
