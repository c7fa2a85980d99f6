#pragma once
// The whole local service on 127.0.0.1: GraphQL streams, branches and
// commits, the object service (credentials, diff from what it holds, direct
// and asynchronous uploads), an object store that checks signatures, and the
// sign-in page of the login window.
#include <memory>
#include <string>

#include "graphql_service.h"
#include "login_page.h"
#include "object_service_stand_in.h"
#include "object_store_stand_in.h"
#include "service_stand_in.h"
#include "test_ca.h"

namespace testsupport {

class LocalService {
 public:
  LocalService();
  std::string host() const { return service_.host(); }
  std::string cosEndpoint() const { return store_.Endpoint(); }
  void WriteCaPem(const std::string& path) const { ca_.WritePem(path); }

 private:
  // GET /standin/stats: what the store holds and how many uploads it took.
  bool Stats(const httplib::Request& req, httplib::Response& res);

  TestCa ca_;
  ServiceStandIn service_;
  ObjectStoreStandIn store_;
  ObjectServiceStandIn objects_;
  GraphqlService graphql_;
  LoginPage login_;
};

}  // namespace testsupport
