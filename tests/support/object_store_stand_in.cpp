/*
 * Plays an object store over HTTPS: a PUT to /<bucket>/<key> is kept in memory only when its
 * Authorization header verifies against credentials handed out by Issue. Handle records every
 * request as a StorePut, including injected failures and refusals, and answers a refusal with an
 * XML error body carrying the request id. Refusal recomputes the signature with
 * qcloud_cos::CosAuthorization, using the issued secret and the headers and parameters the request
 * says it signed. It then checks the credentials' bucket and key prefix. One mutex guards
 * credentials, objects, records and the serial counter shared by credential numbers and request
 * ids.
 */
#include "object_store_stand_in.h"

#include <chrono>
#include <functional>

#include "cos_sign.h"

namespace testsupport {
namespace {

// Splits "a=1&b=2" into a=1 and b=2. Pairs without '=' are dropped, and a repeated name keeps its
// last value. The loop runs up to size() inclusive so that the last pair is read; an empty header
// becomes one empty pair, which is dropped.
std::map<std::string, std::string> AuthorizationFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    const auto eq = pair.find('=');
    if (eq != std::string::npos) fields[pair.substr(0, eq)] = pair.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

// Splits a list such as "content-length;host" into names, skipping the empty ones that doubled or
// trailing ';' leave.
std::vector<std::string> Names(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < list.size()) {
    auto end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Reads "start;end" in seconds. It returns false when there is no ';' or when either side does not
// start with a number, which stoll reports by throwing.
bool ReadKeyTime(const std::string& text, int64_t* start, int64_t* end) {
  const auto semi = text.find(';');
  if (semi == std::string::npos) return false;
  try {
    *start = std::stoll(text.substr(0, semi));
    *end = std::stoll(text.substr(semi + 1));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// The TraceId is built from the request id, so one request id gives one whole error body.
std::string StoreErrorXml(const std::string& code, const std::string& message,
                          const std::string& resource, const std::string& requestId) {
  return "<?xml version='1.0' encoding='utf-8' ?>\n<Error>\n\t<Code>" + code +
         "</Code>\n\t<Message>" + message + "</Message>\n\t<Resource>" + resource +
         "</Resource>\n\t<RequestId>" + requestId + "</RequestId>\n\t<TraceId>trace-" +
         requestId + "</TraceId>\n</Error>";
}

// Both constructors install the handler at once, so the server answers from construction on.
ObjectStoreStandIn::ObjectStoreStandIn(const TestCa* ca, int workers) : server_(ca, workers) { Serve(); }

ObjectStoreStandIn::ObjectStoreStandIn(const KeyAndCert& served) : server_(served, 1) { Serve(); }

void ObjectStoreStandIn::Serve() {
  server_.SetHandler([this](const httplib::Request& req, httplib::Response& res) {
    return Handle(req, res);
  });
}

// The path part is the literal text {bucket}, not a bucket name.
std::string ObjectStoreStandIn::Endpoint(const std::string& hostName) const {
  return "https://" + server_.host(hostName) + "/{bucket}";
}

// With serial_ at 2, the key id becomes AKIDstandin3. Credentials are stored by key id, which is
// how Refusal finds them again.
StoreCredentials ObjectStoreStandIn::Issue(const std::string& prefix, const std::string& bucket,
                                           const std::string& region) {
  std::lock_guard lock(mutex_);
  const std::string n = std::to_string(++serial_);
  StoreCredentials c{"AKIDstandin" + n, "secret-key-" + n + "-Zq9", "security-token-" + n + "-Xv7",
                     bucket, region, prefix};
  issued_[c.secretId] = c;
  return c;
}

// Counts only PUT requests, because Handle checks the method first. A failure is used up before
// the bucket, key or signature are looked at.
void ObjectStoreStandIn::FailNextUploads(int count, int status, const std::string& code) {
  std::lock_guard lock(mutex_);
  failures_ = count;
  failStatus_ = status;
  failCode_ = code;
}

std::optional<std::string> ObjectStoreStandIn::Object(const std::string& bucket,
                                                      const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = objects_.find({bucket, key});
  if (it == objects_.end()) return std::nullopt;
  return it->second;
}

bool ObjectStoreStandIn::HasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // Matches the key in any bucket.
  for (const auto& [where, data] : objects_)
    if (where.second == key) return true;
  return false;
}

std::vector<StorePut> ObjectStoreStandIn::Puts() const {
  std::lock_guard lock(mutex_);
  return puts_;
}

// The handler is installed again after the server's Reset. serial_ is not cleared, so ids keep
// rising across resets.
void ObjectStoreStandIn::Reset() {
  server_.Reset();
  server_.SetHandler([this](const httplib::Request& req, httplib::Response& res) {
    return Handle(req, res);
  });
  std::lock_guard lock(mutex_);
  issued_.clear();
  objects_.clear();
  puts_.clear();
  failures_ = 0;
}

// Runs with mutex_ already held by Handle, which is why issued_ is read here without locking. The
// status starts at 403 and becomes 200 only when every check passes; the return value is the
// store's error code, or an empty string on success.
std::string ObjectStoreStandIn::Refusal(const httplib::Request& req, const std::string& bucket,
                                        const std::string& key, int* status) const {
  *status = 403;
  auto fields = AuthorizationFields(req.get_header_value("Authorization"));
  if (fields["q-sign-algorithm"] != "sha1") return "AccessDenied";
  const auto cred = issued_.find(fields["q-ak"]);
  if (cred == issued_.end()) return "InvalidAccessKeyId";
  if (req.get_header_value("x-cos-security-token") != cred->second.token) return "InvalidToken";

  // The sign time must equal the key time, and the current time must lie within that window, both
  // ends included.
  int64_t start = 0, end = 0;
  if (!ReadKeyTime(fields["q-key-time"], &start, &end) ||
      fields["q-sign-time"] != fields["q-key-time"])
    return "AccessDenied";
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  if (now < start || now > end) return "RequestTimeTooSkewed";

  qcloud_cos::SignInput sign;
  sign.secretId = cred->second.secretId;
  sign.secretKey = cred->second.secretKey;
  sign.method = req.method;
  sign.path = "/" + key;
  sign.startTime = start;
  sign.endTime = end;
  // Every header the list names must be present and goes into the recomputed signature, and the
  // list must include both host and content-length.
  bool host = false, length = false;
  for (const auto& name : Names(fields["q-header-list"])) {
    if (!req.has_header(name.c_str())) return "SignatureDoesNotMatch";
    sign.headers[name] = req.get_header_value(name.c_str());
    host |= name == "host";
    length |= name == "content-length";
  }
  if (!host || !length) return "AccessDenied";
  for (const auto& name : Names(fields["q-url-param-list"])) {
    if (!req.has_param(name.c_str())) return "SignatureDoesNotMatch";
    sign.params[name] = req.get_param_value(name.c_str());
  }
  // The recomputed header is compared with the whole received header, so any difference in field
  // order or value fails.
  if (qcloud_cos::CosAuthorization(sign) != req.get_header_value("Authorization"))
    return "SignatureDoesNotMatch";
  if (req.get_header_value("Content-Length") != std::to_string(req.body.size()))
    return "SignatureDoesNotMatch";
  // The key with a leading slash must start with the granted prefix: prefix "/object/wmesh/"
  // admits key "object/wmesh/a.drc".
  if (bucket != cred->second.bucket || ("/" + key).rfind(cred->second.prefix, 0) != 0)
    return "AccessDenied";
  *status = 200;
  return std::string();
}

bool ObjectStoreStandIn::Handle(const httplib::Request& req, httplib::Response& res) {
  // "/<bucket>/<key>"
  const auto slash = req.path.find('/', 1);
  // For "/b/k/x" the slash at 2 gives bucket "b" and key "k/x". With no second slash, the rest of
  // the path is the bucket and the key is empty, which later gives 404.
  const std::string bucket = req.path.substr(1, slash == std::string::npos ? slash : slash - 1);
  const std::string key = slash == std::string::npos ? std::string() : req.path.substr(slash + 1);

  std::lock_guard lock(mutex_);
  const std::string requestId = "req-" + std::to_string(++serial_);
  res.set_header("x-cos-request-id", requestId);
  StorePut put{bucket, key, req.body.size(), 200, "", requestId};
  // Checks run in this order: method, injected failure, missing bucket or key, then Refusal. The
  // first one that fails decides the status and code.
  if (req.method != "PUT") {
    put.status = 405;
    put.code = "MethodNotAllowed";
  } else if (failures_ > 0) {
    --failures_;
    put.status = failStatus_;
    put.code = failCode_;
  } else if (bucket.empty() || key.empty()) {
    put.status = 404;
    put.code = "NoSuchKey";
  } else {
    put.code = Refusal(req, bucket, key, &put.status);
  }
  // Every request is recorded, whether refused or not.
  puts_.push_back(put);
  res.status = put.status;
  if (!put.code.empty()) {
    res.set_content(StoreErrorXml(put.code, "The store refused the request: " + put.code,
                                  req.path, requestId),
                    "application/xml");
    return true;
  }
  // A second PUT to the same bucket and key replaces the bytes. The ETag is the body's std::hash
  // in quotes.
  objects_[{bucket, key}] = req.body;
  res.set_header("ETag", "\"" + std::to_string(std::hash<std::string>()(req.body)) + "\"");
  return true;
}

}  // namespace testsupport
