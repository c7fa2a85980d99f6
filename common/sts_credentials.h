#pragma once
#include <cstdint>
#include <string>

namespace ostrivel {

// Temporary object-storage credentials, filled by RequestStsCredentials.
struct StsCredentials {
  uint64_t appId = 0;
  std::string path;
  std::string region;
  std::string tempAccessKeyId;
  std::string tempAccessKeySecret;
  std::string securityToken;
  std::string physicalBucketName;
};

// Storage area of the credentials: 1 the mesh objects, anything else object batches.
using StsScope = int32_t;

// The application number after the first hyphen of a bucket name ("models-1250"
// gives 1250). Throws std::invalid_argument or std::out_of_range.
uint64_t AppIdFromBucketName(const std::string& bucketName);

}  // namespace ostrivel
