#pragma once
// The store's request signature: the value of the "Authorization" header.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qcloud_cos {

// Names and values as they are sent; names are compared without case.
using SignedFields = std::map<std::string, std::string>;

struct SignInput {
  std::string secretId;
  std::string secretKey;
  std::string method;  // any case
  std::string path;    // "/" + key, not encoded
  SignedFields params;   // query parameters (decoded)
  SignedFields headers;  // the headers to sign, as sent
  int64_t startTime = 0;  // key time, seconds since the epoch
  int64_t endTime = 0;
};

std::string CosAuthorization(const SignInput& input);

// Letters, digits and -_.~ pass; every other byte becomes %XX (upper-case hex).
std::string CosUrlEncode(std::string_view text);

}  // namespace qcloud_cos
