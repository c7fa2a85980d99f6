#pragma once
// An object store on 127.0.0.1 speaking the kit's API: PUT /<bucket>/<key>,
// signed with temporary credentials that this store issued, errors as XML.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service_stand_in.h"

namespace testsupport {

// Temporary credentials for keys below one prefix of one bucket.
struct StoreCredentials {
  std::string secretId;
  std::string secretKey;
  std::string token;
  std::string bucket;
  std::string region;
  std::string prefix;  // "/" + key must start with it
};

// One PUT the store saw.
struct StorePut {
  std::string bucket;
  std::string key;  // without its leading slash
  size_t size = 0;
  int status = 0;
  std::string code;  // the error code; empty when stored
  std::string requestId;
};

class ObjectStoreStandIn {
 public:
  // With one worker (the tests' store) requests are served one at a time: the
  // HTTP library's server code shows races under the thread sanitizer when
  // it serves several at once. Benchmarks serve concurrently, as the real
  // store does.
  explicit ObjectStoreStandIn(const TestCa* ca, int workers = 1);
  // Serves with the given certificate.
  explicit ObjectStoreStandIn(const KeyAndCert& served);
  ObjectStoreStandIn(const ObjectStoreStandIn&) = delete;
  ObjectStoreStandIn& operator=(const ObjectStoreStandIn&) = delete;

  // The OSTRIVEL_COS_ENDPOINT that reaches this store by that host name.
  std::string Endpoint(const std::string& hostName = "127.0.0.1") const;
  int port() const { return server_.port(); }
  // Every request the store received (bodies included).
  const ServiceStandIn& server() const { return server_; }

  StoreCredentials Issue(const std::string& prefix, const std::string& bucket = "models-1250",
                         const std::string& region = "ap-local");
  // The next `count` PUTs get an error reply, whatever they carry.
  void FailNextUploads(int count, int status = 503, const std::string& code = "ServiceUnavailable");

  std::optional<std::string> Object(const std::string& bucket, const std::string& key) const;
  bool HasKey(const std::string& key) const;  // in any bucket
  std::vector<StorePut> Puts() const;
  // Forgets objects, PUTs, pending failures, issued credentials and records.
  void Reset();

 private:
  void Serve();
  bool Handle(const httplib::Request& req, httplib::Response& res);
  // Empty when the request is signed by issued credentials that may write there.
  std::string Refusal(const httplib::Request& req, const std::string& bucket,
                      const std::string& key, int* status) const;

  ServiceStandIn server_;
  mutable std::mutex mutex_;
  std::map<std::string, StoreCredentials> issued_;  // by secret id
  std::map<std::pair<std::string, std::string>, std::string> objects_;
  std::vector<StorePut> puts_;
  int failures_ = 0;
  int failStatus_ = 503;
  std::string failCode_;
  int serial_ = 0;
};

// The store's XML error body.
std::string StoreErrorXml(const std::string& code, const std::string& message,
                          const std::string& resource, const std::string& requestId);

}  // namespace testsupport
