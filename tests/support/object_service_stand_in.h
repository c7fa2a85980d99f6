#pragma once
// The object side of the service for a ServiceStandIn: temporary credentials
// for an ObjectStoreStandIn, diff and status answers, and direct and
// asynchronous object uploads. Requests without a session cookie get 401.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "object_store_stand_in.h"
#include "service_stand_in.h"

namespace testsupport {

// One object batch the service took.
struct ServiceUpload {
  std::string id;  // "upload-<n>", in the reply
  std::string streamId;
  std::string branchType;  // as sent
  bool async = false;
  std::string path;  // storage road: the granted path; empty on the direct road
  std::string data;  // the bytes, read back from the store on the storage road
};

class ObjectServiceStandIn {
 public:
  explicit ObjectServiceStandIn(ObjectStoreStandIn& store);

  // Installs the handler (ServiceStandIn::Reset removes it again).
  void AttachTo(ServiceStandIn& service);
  // Only this cookie is let in; empty (the default) lets any non-empty one in.
  void RequireCookie(const std::string& cookie);
  // The diff answers true for these identifiers of the stream.
  void Hold(const std::string& streamId, const std::string& objectId);

  std::vector<ServiceUpload> Uploads() const;
  std::vector<StoreCredentials> Issued() const;
  void Reset();

  bool Handle(const httplib::Request& req, httplib::Response& res);

 private:
  void Credentials(const httplib::Request& req, httplib::Response& res);
  void Diff(const httplib::Request& req, httplib::Response& res);
  void Status(const httplib::Request& req, httplib::Response& res);
  void Upload(const httplib::Request& req, httplib::Response& res, bool async);

  ObjectStoreStandIn& store_;
  mutable std::mutex mutex_;
  std::string cookie_;
  std::map<std::string, std::set<std::string>> held_;
  std::vector<ServiceUpload> uploads_;
  std::vector<StoreCredentials> issued_;
  std::map<std::string, StoreCredentials> granted_;  // by granted path
  int serial_ = 0;
};

}  // namespace testsupport
