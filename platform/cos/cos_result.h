#pragma once
#include <stdexcept>
#include <string>

namespace qcloud_cos {

// The kit's own failure, raised where it cannot even build a request.
class CosException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The outcome of one operation: success, or the store's (or the network's) error.
class CosResult {
 public:
  bool IsSucc() const { return succ_; }
  int GetHttpStatus() const { return httpStatus_; }
  const std::string& GetErrorCode() const { return errorCode_; }
  const std::string& GetErrorMsg() const { return errorMsg_; }
  const std::string& GetResourceAddr() const { return resourceAddr_; }
  const std::string& GetXCosRequestId() const { return requestId_; }
  const std::string& GetXCosTraceId() const { return traceId_; }

  void SetSucc(bool succ) { succ_ = succ; }
  void SetHttpStatus(int status) { httpStatus_ = status; }
  void SetErrorCode(std::string v) { errorCode_ = std::move(v); }
  void SetErrorMsg(std::string v) { errorMsg_ = std::move(v); }
  void SetResourceAddr(std::string v) { resourceAddr_ = std::move(v); }
  void SetXCosRequestId(std::string v) { requestId_ = std::move(v); }
  void SetXCosTraceId(std::string v) { traceId_ = std::move(v); }

 private:
  bool succ_ = false;
  int httpStatus_ = -1;  // -1: no reply came back
  std::string errorCode_;
  std::string errorMsg_;
  std::string resourceAddr_;
  std::string requestId_;
  std::string traceId_;
};

}  // namespace qcloud_cos
