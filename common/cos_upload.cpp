#include "cos_upload.h"

#include <fstream>
#include <iostream>

#include "settings.h"

std::unique_ptr<qcloud_cos::CosAPI> CreateCosClient(uint64_t appId, const std::string& region,
                                                    const std::string& tempAccessKeyId,
                                                    const std::string& tempAccessKeySecret,
                                                    const std::string& securityToken) {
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
  qcloud_cos::PutObjectByStreamReq request(bucket, key, *stream);
  qcloud_cos::PutObjectByStreamResp response;
  const qcloud_cos::CosResult result = client.PutObject(request, &response);
  if (result.IsSucc()) return true;

  // One write, so that uploads failing on several threads keep their lines together.
  std::cout << "HttpStatus=" + std::to_string(result.GetHttpStatus()) + "\n" +
                   "ErrorCode=" + result.GetErrorCode() + "\n" +
                   "ErrorMsg=" + result.GetErrorMsg() + "\n" +
                   "ResourceAddr=" + result.GetResourceAddr() + "\n" +
                   "XCosRequestId=" + result.GetXCosRequestId() + "\n" +
                   "XCosTraceId=" + result.GetXCosTraceId() + "\n"
            << std::flush;

  // The failure file keeps Windows line ends; a file that does not open is skipped.
  std::ofstream file(ostrivel::Settings::Get().cosDebugFile, std::ios::app | std::ios::binary);
  if (file) {
    file << "PutObjectByStream failed, ErrorCode=" << result.GetErrorCode()
         << ", ErrorMsg=" << result.GetErrorMsg() << "\r\n";
  }
  return false;
}
