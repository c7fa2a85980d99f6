#pragma once
#include <string>

namespace qcloud_cos {

// What the store tells about an object it stored.
class PutObjectByStreamResp {
 public:
  const std::string& GetEtag() const { return etag_; }
  const std::string& GetXCosRequestId() const { return requestId_; }

  void SetEtag(std::string v) { etag_ = std::move(v); }
  void SetXCosRequestId(std::string v) { requestId_ = std::move(v); }

 private:
  std::string etag_;
  std::string requestId_;
};

}  // namespace qcloud_cos
