#pragma once
// In-memory streams, branches and commits behind the GraphQL endpoint of the
// service stand-in. Understands the subset of GraphQL the client sends: one
// operation, string/integer/list/object values, nested selections.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class GraphqlService {
 public:
  struct Commit {
    std::string id, streamId, branchName, objectId, message, sourceApplication;
    std::vector<std::string> taskIds;
    long long totalChildrenCount = 0;
  };

  // Answers POST /ostrivel/graphql; false for any other request.
  bool Handle(const httplib::Request& req, httplib::Response& res);

  // Runs one document; the JSON reply ({"data": ...} or {"errors": [...]}).
  nlohmann::json Execute(const std::string& document);

  std::vector<Commit> Commits() const;
  size_t StreamCount() const;

 private:
  struct Branch {
    std::string id, name, description, createdAt;
    long long type = 0;
  };
  struct Stream {
    std::string id, name, description, createdAt, updatedAt;
    std::vector<Branch> branches;
  };

  std::string NewId(const char* prefix);
  nlohmann::json StreamJson(const Stream& s) const;

  mutable std::mutex mutex_;
  std::map<std::string, Stream> streams_;
  std::vector<Commit> commits_;
  long long nextId_ = 1;
};

}  // namespace testsupport
