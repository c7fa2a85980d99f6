/*
 * Declares the client of one service host: GraphQL calls for streams, branches and commits,
 * object-service calls for storage credentials, object diffs, upload state and object upload, and
 * render and account calls. All request methods are const and reach the service through the public
 * host string. PostGraphql takes a GraphQL document and an optional out-pointer for the reply body
 * and reports success as a boolean.
 */
#pragma once
#include <string>
#include <string_view>

#include "sts_credentials.h"

namespace ostrivel {

// One service host; every request method builds its own HTTP client for it
// and closes it before returning, so requests never share a connection.
class ServiceClient {
 public:
  // The host is taken by value and moved in, so a temporary string is not copied.
  explicit ServiceClient(std::string host) : host(std::move(host)) {}

  // GraphQL: streams, branches, commits.
  bool GraphqlCreateStreamBranch(const std::string& streamId, const std::string& name,
                                 const std::string& description) const;
  std::string GraphqlCreateStreamBranchCommit(const std::string& streamId,
                                              const std::string& branchName,
                                              const std::string& objectId,
                                              const std::string& message,
                                              const std::string& sourceApplication,
                                              const std::string& taskIds,
                                              int totalChildrenCount) const;
  bool GraphqlCreateUserStream(const std::string& name, const std::string& description) const;
  bool GraphqlDeleteStreamBranch(const std::string& streamId, const std::string& id) const;
  bool GraphqlDeleteUserStream(const std::string& id) const;
  std::string GraphqlGetStreamBranchByType(const std::string& streamId, int type) const;
  std::string GraphqlGetStreamBranches(const std::string& streamId, int limit) const;
  std::string GraphqlGetUserStreams(int limit) const;

  // Object service.
  bool RequestStsCredentials(StsCredentials& credentials, StsScope scope) const;
  std::string RequestObjectDiff(const std::string& streamId, const std::string& objectIds) const;
  // Posts the id list, turned into JSON, to the service's batch async-result path.
  std::string RequestUploadStatus(const std::string& objectIds) const;
  // Returns the service's reply text, or one of the result texts in its place. environment only
  // chooses the direct-upload limit, not the host.
  std::string UploadObjectData(const std::string& streamId, std::string_view data,
                               bool async, int environment, int branchType) const;

  // Renders and account.
  void RequestRenderDesign(int linkType, const std::string& streamId, const std::string& branchId,
                           std::string& renderDesignId, int& bizTypeId, int& scenarioId) const;
  std::string RequestAccountName() const;
  bool RequestRenderCommit(const std::string& commitId) const;

  // Public and writable. The shown requests read it at each call, so assigning it changes where
  // later requests go.
  std::string host;

 private:
  bool PostGraphql(const std::string& document, std::string* replyBody) const;
};

}  // namespace ostrivel
