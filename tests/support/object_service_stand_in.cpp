/*
 * Answers the object part of the service for a ServiceStandIn. It checks the session cookie before
 * any route and returns false for requests it does not serve, so other handlers can take them.
 * Credentials asks the ObjectStoreStandIn for temporary keys and records the path it grants;
 * Upload later requires that path when a batch comes by the storage road, and reads the bytes back
 * from the store. Diff answers from the store's mesh keys and from the identifiers given to Hold,
 * and Status answers from the recorded asynchronous uploads. One mutex guards the recorded state,
 * and it is never held while calling into the store.
 */
#include "object_service_stand_in.h"

#include <nlohmann/json.hpp>

namespace testsupport {

using nlohmann::json;

namespace {

// Sets the status and a JSON body; the void handlers write return Json(...) to answer and stop in
// one step.
void Json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

}  // namespace

ObjectServiceStandIn::ObjectServiceStandIn(ObjectStoreStandIn& store) : store_(store) {}

void ObjectServiceStandIn::AttachTo(ServiceStandIn& service) {
  service.SetHandler(
      [this](const httplib::Request& req, httplib::Response& res) { return Handle(req, res); });
}

void ObjectServiceStandIn::RequireCookie(const std::string& cookie) {
  std::lock_guard lock(mutex_);
  cookie_ = cookie;
}

void ObjectServiceStandIn::Hold(const std::string& streamId, const std::string& objectId) {
  std::lock_guard lock(mutex_);
  held_[streamId].insert(objectId);
}

std::vector<ServiceUpload> ObjectServiceStandIn::Uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

std::vector<StoreCredentials> ObjectServiceStandIn::Issued() const {
  std::lock_guard lock(mutex_);
  return issued_;
}

void ObjectServiceStandIn::Reset() {
  std::lock_guard lock(mutex_);
  cookie_.clear();
  held_.clear();
  uploads_.clear();
  issued_.clear();
  granted_.clear();
}

// Returns false, without touching res, for a method and path pair it does not serve; every known
// request gets an answer and true.
bool ObjectServiceStandIn::Handle(const httplib::Request& req, httplib::Response& res) {
  const bool known = (req.method == "GET" && req.path == "/ostrivel/api/uploadobject/sts") ||
                     (req.method == "POST" && (req.path == "/ostrivel/api/diff" ||
                                               req.path == "/ostrivel/objects/asyncresult/batch" ||
                                               req.path == "/ostrivel/objects" ||
                                               req.path == "/ostrivel/objects/async"));
  if (!known) return false;
  {
    std::lock_guard lock(mutex_);
    const std::string cookie = req.get_header_value("Cookie");
    // A missing cookie is always refused. A required cookie, once set, must equal the whole Cookie
    // header, so a header carrying other cookies beside it is refused too.
    if (cookie.empty() || (!cookie_.empty() && cookie != cookie_)) {
      Json(res, 401, {{"error", "not signed in"}});
      return true;
    }
  }
  // Both POST /ostrivel/objects and /ostrivel/objects/async fall through to Upload, and the flag
  // tells them apart.
  if (req.path == "/ostrivel/api/uploadobject/sts") Credentials(req, res);
  else if (req.path == "/ostrivel/api/diff") Diff(req, res);
  else if (req.path == "/ostrivel/objects/asyncresult/batch") Status(req, res);
  else Upload(req, res, req.path == "/ostrivel/objects/async");
  return true;
}

void ObjectServiceStandIn::Credentials(const httplib::Request& req, httplib::Response& res) {
  const std::string prefix = req.get_param_value("prefix");
  if (prefix.empty()) return Json(res, 400, {{"error", "no prefix"}});
  // Issue takes the store's own lock, so it runs before this object's lock is taken.
  const StoreCredentials c = store_.Issue(prefix);
  std::lock_guard lock(mutex_);
  // Mesh keys are made from the path by the client; batches get a key of their own.
  const std::string path = prefix == "/object/wmesh/"
                               ? prefix + "*"
                               : prefix + "batch-" + std::to_string(++serial_) + ".gz";
  // Only the mesh prefix gets the literal prefix plus "*". Any other prefix, such as
  // "/object/batch/" with serial_ at 2, yields "/object/batch/batch-3.gz". The credentials are
  // kept under that path, so Upload accepts only paths handed out here.
  issued_.push_back(c);
  granted_[path] = c;
  Json(res, 200,
       {{"path", path},
        {"region", c.region},
        {"tempAccessKeyId", c.secretId},
        {"tempAccessKeySecret", c.secretKey},
        {"securityToken", c.token},
        {"physicalBucketName", c.bucket}});
}

void ObjectServiceStandIn::Diff(const httplib::Request& req, httplib::Response& res) {
  // Parsing without exceptions turns bad JSON into a discarded value, which fails is_object and
  // gets 400.
  const auto body = json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.contains("objects") || !body["objects"].is_array())
    return Json(res, 400, {{"error", "no objects"}});
  const std::string streamId = req.get_param_value("streamId");
  json answer = json::object();
  // An identifier is held when any bucket of the store has object/wmesh/<id>.drc, or when Hold
  // named it for this stream. A non-string entry answers 400 and drops what was built so far.
  for (const auto& id : body["objects"]) {
    if (!id.is_string()) return Json(res, 400, {{"error", "identifiers are strings"}});
    const std::string text = id.get<std::string>();
    bool held = store_.HasKey("object/wmesh/" + text + ".drc");
    // Taken per identifier and only after HasKey, so the store's lock and this one are never held
    // together.
    std::lock_guard lock(mutex_);
    const auto stream = held_.find(streamId);
    held |= stream != held_.end() && stream->second.count(text) > 0;
    answer[text] = held;
  }
  Json(res, 200, answer);
}

void ObjectServiceStandIn::Status(const httplib::Request& req, httplib::Response& res) {
  const auto body = json::parse(req.body, nullptr, false);
  if (!body.is_array()) return Json(res, 400, {{"error", "a list of identifiers"}});
  std::lock_guard lock(mutex_);
  json answer = json::object();
  for (const auto& id : body) {
    if (!id.is_string()) return Json(res, 400, {{"error", "identifiers are strings"}});
    std::string state = "unknown";
    // Only an upload that came through /ostrivel/objects/async reads "done"; a direct upload's id
    // and an unknown id both read "unknown".
    for (const auto& u : uploads_)
      if (u.id == id.get<std::string>() && u.async) state = "done";
    answer[id.get<std::string>()] = state;
  }
  Json(res, 200, answer);
}

void ObjectServiceStandIn::Upload(const httplib::Request& req, httplib::Response& res,
                                  bool async) {
  ServiceUpload upload;
  upload.streamId = req.get_param_value("streamId");
  upload.branchType = req.get_param_value("branchType");
  upload.async = async;
  // Storage road: the bytes were put into the store under a path granted by Credentials, and this
  // request only names that path.
  if (req.has_param("path")) {
    upload.path = req.get_param_value("path");
    if (!req.body.empty()) return Json(res, 400, {{"error", "a stored batch has no body"}});
    StoreCredentials granted;
    {
      std::lock_guard lock(mutex_);
      const auto it = granted_.find(upload.path);
      if (it == granted_.end()) return Json(res, 403, {{"error", "path not granted"}});
      granted = it->second;
    }
    // Store keys have no leading slash, so the granted path "/object/batch-1.gz" is read as key
    // "object/batch-1.gz" in the granted bucket.
    auto data = store_.Object(granted.bucket, upload.path.substr(upload.path[0] == '/' ? 1 : 0));
    if (!data) return Json(res, 404, {{"error", "object not in the store"}});
    upload.data = std::move(*data);
  } else {
    upload.data = req.body;
  }
  std::lock_guard lock(mutex_);
  // Numbered from the same serial_ as batch paths, so an upload id and a batch name never share a
  // number.
  upload.id = "upload-" + std::to_string(++serial_);
  // An asynchronous reply only reports the upload as queued; the byte count is reported on the
  // direct road.
  const json reply = async ? json{{"id", upload.id}, {"status", "queued"}}
                           : json{{"id", upload.id}, {"bytes", upload.data.size()}};
  uploads_.push_back(std::move(upload));
  Json(res, 200, reply);
}

}  // namespace testsupport
