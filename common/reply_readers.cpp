// Reading the service's JSON replies: credentials, render design and commit, account, diff.
#include "reply_readers.h"

#include <stdexcept>

#include "http_exchange.h"

namespace ostrivel {

// The app id is the number after the first hyphen: "bkt-1250" gives 1250, and "a-12-b" gives 12
// since stoull stops at the first non-digit. No hyphen, or no digits after it, throws.
uint64_t AppIdFromBucketName(const std::string& bucketName) {
  const auto hyphen = bucketName.find('-');
  if (hyphen == std::string::npos) throw std::invalid_argument("Invalid input string format");
  return std::stoull(bucketName.substr(hyphen + 1));
}

bool ReadStsCredentials(const std::string& body, StsCredentials& credentials) {
  try {
    const auto json = http::ParseReply(body);
    if (json.is_discarded()) return false;
    // A reply without "path" still returns true with credentials untouched. Once "path" is there,
    // every other member is required, and a missing or non-string one throws into the catch.
    if (json.is_object() && json.contains("path")) {
      credentials.path = json.at("path").get<std::string>();
      credentials.region = json.at("region").get<std::string>();
      credentials.tempAccessKeyId = json.at("tempAccessKeyId").get<std::string>();
      credentials.tempAccessKeySecret = json.at("tempAccessKeySecret").get<std::string>();
      credentials.securityToken = json.at("securityToken").get<std::string>();
      const auto bucket = json.at("physicalBucketName").get<std::string>();
      // appId is set before physicalBucketName, so a bad bucket name leaves the stored name
      // unchanged, though earlier members were already overwritten.
      credentials.appId = AppIdFromBucketName(bucket);
      credentials.physicalBucketName = bucket;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ReadRenderDesign(const std::string& body, std::string& renderDesignId, int& bizTypeId,
                      int& scenarioId) {
  auto json = http::ParseReply(body);
  if (json.is_discarded()) return;
  // operator[] on this non-const object makes missing members null, which then throw in get or
  // JsonInt. Outputs are written in order, so a throw leaves the earlier ones set.
  auto& d = json["d"];
  renderDesignId = d["obsRenderDesignId"].get<std::string>();
  bizTypeId = http::JsonInt(d["bizTypeId"]);
  scenarioId = http::JsonInt(d["scenarioId"]);
}

std::string AccountNameFromReply(const std::string& body) {
  const auto json = http::ParseReply(body);
  if (!json.is_object()) return std::string();
  const auto user = json.find("user");
  if (user == json.end() || !user->is_object()) return std::string();
  // The first of these keys that is present decides: {"email": null, "userName": "x"} gives an
  // empty name, not "x".
  for (const char* key : {"email", "telePhone", "userName"}) {
    const auto member = user->find(key);
    if (member == user->end()) continue;
    return member->is_string() ? member->get<std::string>() : std::string();
  }
  return std::string();
}

bool RenderCommitAccepted(const std::string& body) {
  const auto json = http::ParseReply(body);
  if (!json.is_object()) return false;
  const auto d = json.find("d");
  // Only a JSON true counts; "true" or 1 does not.
  return d != json.end() && d->is_boolean() && d->get<bool>();
}

nlohmann::json DiffReplyMembers(const std::string& reply) {
  // Error texts from PostObjectQuery, such as "Error: 0", give an empty object, as does any reply
  // that is not a JSON object.
  if (reply.find("Error") != std::string::npos) return nlohmann::json::object();
  nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed : nlohmann::json::object();
}

bool DiffReplyHoldsObject(const std::string& reply, const std::string& hash) {
  const nlohmann::json parsed = DiffReplyMembers(reply);
  const auto member = parsed.find(hash);
  if (member == parsed.end()) return false;
  return member->get<bool>();  // throws for anything but a boolean
}

}  // namespace ostrivel
