/*
 * Routes each request through the sign-in page, then a session check for /ostrivel/ paths, then
 * GraphQL, the stats endpoint and the object service; the first handler that returns true answers
 * the request.
 */
#include "local_service.h"

#include <nlohmann/json.hpp>

namespace testsupport {

// Members are built in declaration order, so ca_ exists before service_ and store_ take its
// address, and store_ exists before objects_ is given it.
LocalService::LocalService() : service_(&ca_), store_(&ca_), objects_(store_) {
  service_.SetHandler([this](const httplib::Request& req, httplib::Response& res) {
    if (login_.Handle(req, res)) return true;
    // Only /ostrivel/ paths need a session; other paths reach the handlers unsigned.
    if (!login_.Accepts(req.get_header_value("Cookie")) && req.path.rfind("/ostrivel/", 0) == 0) {
      res.status = 401;
      res.set_content(R"({"error":"not signed in"})", "application/json");
      return true;
    }
    return graphql_.Handle(req, res) || Stats(req, res) || objects_.Handle(req, res);
  });
}

bool LocalService::Stats(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path != "/standin/stats") return false;
  size_t stored = 0;
  for (const auto& put : store_.Puts()) stored += put.code.empty();
  const nlohmann::json stats = {{"storedPuts", stored},
                                {"puts", store_.Puts().size()},
                                {"commits", graphql_.Commits().size()}};
  res.set_content(stats.dump(), "application/json");
  return true;
}

}  // namespace testsupport
