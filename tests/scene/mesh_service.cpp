/*
 * Installs one handler that answers the diff and credential paths from a MeshServiceAnswers. It
 * also reads back the identifiers that a recorded diff request asked for. Requests to any other
 * path make the handler return false.
 */
#include "mesh_service.h"

#include <nlohmann/json.hpp>

namespace scenetest {

void AnswerMeshRequests(testsupport::ServiceStandIn& service, const MeshServiceAnswers& answers) {
  // The answers are copied into the lambda, so later changes to the caller's struct do not reach
  // the handler.
  service.SetHandler([answers](const httplib::Request& req, httplib::Response& res) {
    if (req.path == kDiffPath) {
      std::string body = answers.diffBody;
      if (body.empty()) {
        body = "{";
        // Parsing without exceptions turns bad JSON into a value that is not an object, so such a
        // request gets the reply {}.
        const auto asked = nlohmann::json::parse(req.body, nullptr, false);
        bool first = true;
        if (asked.is_object() && asked.contains("objects")) {
          for (const auto& id : asked["objects"]) {
            const auto it = answers.diffValues.find(id.get<std::string>());
            const std::string value =
                it != answers.diffValues.end() ? it->second : answers.otherDiffValue;
            // For example, asked ["a","b"] with diffValues {a: true} and the default "false", the
            // reply is {"a":true,"b":false}.
            if (value.empty()) continue;
            body += (first ? "" : ",") + nlohmann::json(id).dump() + ":" + value;
            first = false;
          }
        }
        body += "}";
      }
      res.status = answers.diffStatus;
      res.set_content(body, "application/json");
      return true;
    }
    if (req.path == kStsPath) {
      res.status = answers.stsStatus;
      res.set_content(nlohmann::json{{"path", answers.stsPath},
                                     {"region", "ap-test"},
                                     {"tempAccessKeyId", "AKIDtest"},
                                     {"tempAccessKeySecret", "not-a-real-secret"},
                                     {"securityToken", "token"},
                                     {"physicalBucketName", "ostrivel-1250"}}
                          .dump(),
                      "application/json");
      return true;
    }
    return false;
  });
}

// Returns the identifiers in request order, duplicates kept; an unparsable body gives an empty
// list.
std::vector<std::string> AskedIdentifiers(const testsupport::RecordedRequest& diff) {
  std::vector<std::string> ids;
  const auto body = nlohmann::json::parse(diff.body, nullptr, false);
  if (body.is_object() && body.contains("objects")) {
    for (const auto& id : body["objects"]) ids.push_back(id.get<std::string>());
  }
  return ids;
}

}  // namespace scenetest
