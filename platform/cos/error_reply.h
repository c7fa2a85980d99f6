#pragma once
// The store's XML error body read into a result, with bounds on what is parsed.
#include <cstddef>
#include <string_view>

#include "cos_result.h"

namespace qcloud_cos {

// A longer error body is not read; a deeper one is not parsed (the parser recurses per level).
constexpr size_t kMaxErrorBody = 64 * 1024;
constexpr int kMaxErrorDepth = 16;

// <Error><Code/><Message/><Resource/><RequestId/><TraceId/></Error> into `result`;
// a body that cannot be read leaves "unreadable error reply" as the message.
void ReadErrorReply(std::string_view body, CosResult& result);

}  // namespace qcloud_cos
