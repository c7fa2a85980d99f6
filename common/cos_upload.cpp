// The product's two calls into the object-storage kit, and what their failures print.
#include "cos_upload.h"

#include <fstream>
#include <iostream>

#include "secret_redaction.h"
#include "settings.h"
#include "text.h"

namespace ostrivel {
namespace {

// A "." or ".." segment would move the object out of the granted place once
// the store (or a proxy before it) resolves the path.
bool HasDotSegment(const std::string& key) {
  size_t start = 0;
  for (;;) {
    const auto slash = key.find('/', start);
    const auto segment = key.substr(start, slash - start);
    if (segment == "." || segment == "..") return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

void ReportFailure(const qcloud_cos::CosAPI& client, const qcloud_cos::CosResult& result) {
  // The store may echo what it was sent: no credential leaves in its words.
  const auto& config = client.GetConfig();
  const std::vector<std::string> secrets = {config.GetAccessKey(), config.GetSecretKey(),
                                            config.GetTmpToken()};
  const auto clean = [&](const std::string& text) {
    return RedactSecrets(text, secrets);
  };
  // One write, so that uploads failing on several threads keep their lines together.
  std::cout << clean("HttpStatus=" + std::to_string(result.GetHttpStatus()) + "\n" +
                     "ErrorCode=" + result.GetErrorCode() + "\n" +
                     "ErrorMsg=" + result.GetErrorMsg() + "\n" +
                     "ResourceAddr=" + result.GetResourceAddr() + "\n" +
                     "XCosRequestId=" + result.GetXCosRequestId() + "\n" +
                     "XCosTraceId=" + result.GetXCosTraceId() + "\n")
            << std::flush;

  // The failure file keeps Windows line ends; a file that does not open is skipped.
  std::ofstream file(Settings::Get().cosDebugFile, std::ios::app | std::ios::binary);
  if (file) {
    file << clean("PutObjectByStream failed, ErrorCode=" + result.GetErrorCode() +
                  ", ErrorMsg=" + result.GetErrorMsg() + "\r\n");
  }
}

}  // namespace

std::unique_ptr<qcloud_cos::CosAPI> CreateCosClient(uint64_t appId, const std::string& region,
                                                    const std::string& tempAccessKeyId,
                                                    const std::string& tempAccessKeySecret,
                                                    const std::string& securityToken) {
  // These go into header lines of every PUT: a line break would add headers.
  for (const auto* value : {&tempAccessKeyId, &tempAccessKeySecret, &securityToken, &region})
    if (HasControlCharacter(*value)) return nullptr;
  auto config = std::make_unique<qcloud_cos::CosConfig>(appId, tempAccessKeyId,
                                                        tempAccessKeySecret, region, securityToken);
  try {
    return std::make_unique<qcloud_cos::CosAPI>(*config);
  } catch (const qcloud_cos::CosException&) {
    return nullptr;
  }
}

bool UploadStreamToCos(const qcloud_cos::CosAPI& client, const std::string& bucket,
                       const std::string& key, std::unique_ptr<std::istream> stream) {
  qcloud_cos::CosResult result;
  if (HasDotSegment(key)) {
    result.SetErrorCode("InvalidArgument");
    result.SetErrorMsg("the object key holds a \".\" or \"..\" segment");
  } else {
    qcloud_cos::PutObjectByStreamReq request(bucket, key, *stream);
    qcloud_cos::PutObjectByStreamResp response;
    result = client.PutObject(request, &response);
    if (result.IsSucc()) return true;
  }
  ReportFailure(client, result);
  return false;
}

}  // namespace ostrivel
