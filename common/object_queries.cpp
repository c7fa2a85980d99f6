// Which objects the service already holds for a stream.
#include "object_queries.h"

#include "http_exchange.h"
#include "result_texts.h"
#include "service_client.h"
#include "session_cookie.h"

namespace ostrivel {

// Example: " a  b " gives ["a","b"]. Runs of blanks and blanks at either end add no empty items,
// and stepping past the last blank ends the loop.
nlohmann::json ObjectIdListToJson(std::string_view objectIds) {
  auto list = nlohmann::json::array();
  size_t start = 0;
  while (start < objectIds.size()) {
    const auto blank = objectIds.find(' ', start);
    const auto end = blank == std::string_view::npos ? objectIds.size() : blank;
    if (end > start) list.push_back(std::string(objectIds.substr(start, end - start)));
    start = end + 1;
  }
  return list;
}

std::string PostObjectQuery(const std::string& host, const std::string& target,
                            const std::function<nlohmann::json()>& body) {
  try {
    http::Request request;
    request.cookie = ReadSessionCookie();
    if (request.cookie->empty()) return result::kLostCookies;
    request.target = target;
    // text is declared before the exchange and outlives it, because request.body only views these
    // bytes.
    const std::string text = http::CompactJson(body());
    request.body = text;
    request.contentType = "application/json";
    auto reply = http::Exchange(host, request);
    // A failed exchange becomes the kNoReply text, so callers get a string either way and must
    // tell error texts from replies.
    return reply ? std::move(*reply) : std::string(result::kNoReply);
  } catch (const std::exception&) {
    return result::kException;
  }
}

std::string ServiceClient::RequestObjectDiff(const std::string& streamId,
                                             const std::string& objectIds) const {
  // The lambda holds objectIds by reference and is run inside PostObjectQuery before this call
  // returns; the stream id travels encoded in the query.
  return PostObjectQuery(host, "/ostrivel/api/diff?streamId=" + http::EncodeQueryValue(streamId),
                         [&] { return nlohmann::json{{"objects", ObjectIdListToJson(objectIds)}}; });
}

}  // namespace ostrivel
