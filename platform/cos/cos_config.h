/*
 * Holds one account's app id, key pair, region and optional temporary token, set once in the
 * constructor and only read afterwards.
 */
#pragma once
#include <cstdint>
#include <string>

namespace qcloud_cos {

// What a client needs to reach and sign for one account's buckets.
class CosConfig {
 public:
  CosConfig(uint64_t appId, const std::string& accessKey, const std::string& secretKey,
            const std::string& region, const std::string& tmpToken)
      : appId_(appId),
        accessKey_(accessKey),
        secretKey_(secretKey),
        region_(region),
        tmpToken_(tmpToken) {}

  uint64_t GetAppId() const { return appId_; }
  const std::string& GetAccessKey() const { return accessKey_; }
  const std::string& GetSecretKey() const { return secretKey_; }
  const std::string& GetRegion() const { return region_; }
  const std::string& GetTmpToken() const { return tmpToken_; }

 private:
  uint64_t appId_;
  std::string accessKey_;
  std::string secretKey_;
  std::string region_;
  // An empty token means requests carry no x-cos-security-token header and sign none.
  std::string tmpToken_;
};

}  // namespace qcloud_cos
