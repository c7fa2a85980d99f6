// Temporary object-storage credentials from the service.
#include "http_exchange.h"
#include "reply_readers.h"
#include "service_client.h"
#include "session_cookie.h"
#include "sts_credentials.h"

namespace ostrivel {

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
    return reply && ReadStsCredentials(*reply, credentials);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ostrivel
