// Temporary object-storage credentials from the service.
#include <stdexcept>

#include "http_exchange.h"
#include "service_client.h"
#include "session_cookie.h"
#include "sts_credentials.h"

using namespace ostrivel;

uint64_t AppIdFromBucketName(const std::string& bucketName) {
  const auto hyphen = bucketName.find('-');
  if (hyphen == std::string::npos) throw std::invalid_argument("Invalid input string format");
  return std::stoull(bucketName.substr(hyphen + 1));
}

bool ServiceClient::RequestStsCredentials(StsCredentials& credentials, StsScope scope) const {
  try {
    http::Request request;
    request.method = "GET";
    request.cookie = ReadSessionCookie();
    if (request.cookie->empty()) return false;
    // The service hands write credentials only to a signed-in user, so the cookie goes along.
    std::string query =
        "prefix=" + http::EncodeQueryValue(scope == 1 ? "/object/wmesh/" : "/1D/objectsdata/");
    if (scope == 1) query += "&categoryAccess=" + http::EncodeQueryValue("true");
    request.target = "/ostrivel/api/uploadobject/sts?" + query;

    const auto reply = http::Exchange(host, request);
    if (!reply) return false;
    const auto json = http::ParseReply(*reply);
    if (json.is_discarded()) return false;
    if (json.is_object() && json.contains("path")) {
      // In this order: a member that fails leaves the ones before it written.
      credentials.path = json.at("path").get<std::string>();
      credentials.region = json.at("region").get<std::string>();
      credentials.tempAccessKeyId = json.at("tempAccessKeyId").get<std::string>();
      credentials.tempAccessKeySecret = json.at("tempAccessKeySecret").get<std::string>();
      credentials.securityToken = json.at("securityToken").get<std::string>();
      const auto bucket = json.at("physicalBucketName").get<std::string>();
      credentials.appId = AppIdFromBucketName(bucket);
      credentials.physicalBucketName = bucket;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
