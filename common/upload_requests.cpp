// Object batches: their upload, directly or through object storage, and the
// state of asynchronous uploads.
#include <sstream>

#include "cos_upload.h"
#include "http_exchange.h"
#include "object_queries.h"
#include "result_texts.h"
#include "service_client.h"
#include "session_cookie.h"

namespace ostrivel {
namespace {

// Larger blocks go through object storage; the test host takes less.
size_t DirectUploadLimit(int environment) { return environment == 2 ? 0x100000 : 0x3100000; }

}  // namespace

std::string ServiceClient::RequestUploadStatus(const std::string& objectIds) const {
  // The id list becomes JSON only inside the callback handed to PostObjectQuery.
  return PostObjectQuery(host, "/ostrivel/objects/asyncresult/batch",
                         [&] { return ObjectIdListToJson(objectIds); });
}

std::string ServiceClient::UploadObjectData(const std::string& streamId, std::string_view data,
                                            bool async, int environment, int branchType) const {
  try {
    http::Request request;
    request.cookie = ReadSessionCookie();
    // Without a session cookie nothing is sent, not even to object storage.
    if (request.cookie->empty()) return result::kLostCookies;
    std::string query = "streamId=" + http::EncodeQueryValue(streamId) +
                        "&branchType=" + http::EncodeQueryValue(branchType);
    const std::string path = async ? "/ostrivel/objects/async?" : "/ostrivel/objects?";
    request.contentType = "application/gzip";

    // Worked: on the test host (2), a 2 MiB block exceeds 0x100000 and goes through object
    // storage. On the other hosts it stays under 0x3100000 and is posted as the body.
    if (data.size() <= DirectUploadLimit(environment)) {
      request.target = path + query;
      request.body = data;
      auto reply = http::Exchange(host, request);
      return reply ? std::move(*reply) : std::string(result::kNoReply);
    }

    StsCredentials credentials;
    // Scope 0 asks for the object-batch area, not the mesh area.
    if (!RequestStsCredentials(credentials, 0)) return result::kGetStsFailed;
    const auto client =
        CreateCosClient(credentials.appId, credentials.region, credentials.tempAccessKeyId,
                        credentials.tempAccessKeySecret, credentials.securityToken);
    if (!client) return result::kUploadToCosFailed;
    // The block is copied into an owned stream for the storage upload. It lands at
    // credentials.path, which the request below names.
    if (!UploadStreamToCos(*client, credentials.physicalBucketName, credentials.path,
                           std::make_unique<std::istringstream>(std::string(data))))
      return result::kUploadToCosFailed;

    // On this branch no body is set: the service is given the stored block's path instead.
    query += "&path=" + http::EncodeQueryValue(credentials.path);
    // Only this branch holds the temporary storage keys, so only it lists them as the request's
    // secrets.
    request.secrets = {credentials.tempAccessKeyId, credentials.tempAccessKeySecret,
                       credentials.securityToken};
    request.target = path + query;
    auto reply = http::Exchange(host, request);
    // A missing reply here reads as kUploadToCosFailed, not kNoReply, even though the block is
    // already stored.
    return reply ? std::move(*reply) : std::string(result::kUploadToCosFailed);
  } catch (const std::exception&) {
    // Exceptions from encoding, the storage client or the exchange all end here.
    return result::kException;
  }
}

}  // namespace ostrivel
