#pragma once
#include <istream>
#include <string>

namespace qcloud_cos {

// Stores the bytes of a stream under a key; the stream is read from its
// current position to its end and must outlive the request.
class PutObjectByStreamReq {
 public:
  PutObjectByStreamReq(const std::string& bucket, const std::string& object, std::istream& in)
      : bucket_(bucket), object_(object), in_(in) {
    // Keys are stored without their one leading slash.
    if (!object_.empty() && object_.front() == '/') object_.erase(0, 1);
  }

  const std::string& GetBucketName() const { return bucket_; }
  const std::string& GetObjectName() const { return object_; }
  std::istream& GetStream() const { return in_; }

 private:
  std::string bucket_;
  std::string object_;
  std::istream& in_;
};

}  // namespace qcloud_cos
