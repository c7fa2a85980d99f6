#pragma once
#include <cstdint>
#include <string>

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
