#pragma once
// Texts that requests return in place of a service reply.
namespace ostrivel::result {
inline constexpr const char* kLostCookies = "Error: Lost Cookies";
inline constexpr const char* kNoReply = "Error: 0";
inline constexpr const char* kException = "Error: Exception";
inline constexpr const char* kGetStsFailed = "Error: Get STS failed";
inline constexpr const char* kUploadToCosFailed = "Error: Upload to COS failed";
inline constexpr const char* kSuccess = "Success";
inline constexpr const char* kFailed = "Failed";
}  // namespace ostrivel::result
