// The exported functions of the service-client library, bound by name by the
// scripting side. Each runs one request through the boundary guard.
#include "export_guard.h"
#include "render_requests.h"
#include "result_texts.h"
#include "service_client.h"
#include "service_host.h"

#define OSTRIVEL_EXPORT extern "C" __attribute__((visibility("default")))

using ostrivel::GuardedExport;
using ostrivel::NewTextExport;
using ostrivel::TextArg;

namespace {
ServiceClient ClientFor(int environment) { return ServiceClient(HostForEnvironment(environment)); }
}  // namespace

OSTRIVEL_EXPORT void CosTest() {}

OSTRIVEL_EXPORT void CreateStreamBranch(int environment, const char* streamId, const char* name,
                                        const char* description) {
  GuardedExport([&] {
    ClientFor(environment).GraphqlCreateStreamBranch(TextArg(streamId), TextArg(name),
                                                     TextArg(description));
  });
}

OSTRIVEL_EXPORT char* CreateStreamBranchCommit(int environment, const char* streamId,
                                               const char* branchName, const char* objectId,
                                               const char* message,
                                               const char* sourceApplication,
                                               const char* taskIds, int totalChildrenCount) {
  return NewTextExport("", [&] {
    return ClientFor(environment)
        .GraphqlCreateStreamBranchCommit(TextArg(streamId), TextArg(branchName), TextArg(objectId),
                                         TextArg(message), TextArg(sourceApplication),
                                         TextArg(taskIds), totalChildrenCount);
  });
}

OSTRIVEL_EXPORT void CreateUserStream(int environment, const char* name, const char* description) {
  GuardedExport(
      [&] { ClientFor(environment).GraphqlCreateUserStream(TextArg(name), TextArg(description)); });
}

OSTRIVEL_EXPORT void DeleteStreamBranch(int environment, const char* streamId, const char* id) {
  GuardedExport(
      [&] { ClientFor(environment).GraphqlDeleteStreamBranch(TextArg(streamId), TextArg(id)); });
}

OSTRIVEL_EXPORT void DeleteUserStream(int environment, const char* id) {
  GuardedExport([&] { ClientFor(environment).GraphqlDeleteUserStream(TextArg(id)); });
}

OSTRIVEL_EXPORT char* GetStreamBranchByType(int environment, const char* streamId, int type) {
  return NewTextExport("", [&] {
    return ClientFor(environment).GraphqlGetStreamBranchByType(TextArg(streamId), type);
  });
}

OSTRIVEL_EXPORT char* GetStreamBranches(int environment, const char* streamId, int limit) {
  return NewTextExport(
      "", [&] { return ClientFor(environment).GraphqlGetStreamBranches(TextArg(streamId), limit); });
}

OSTRIVEL_EXPORT char* GetUserStreams(int environment, int limit) {
  return NewTextExport("", [&] { return ClientFor(environment).GraphqlGetUserStreams(limit); });
}

OSTRIVEL_EXPORT char* GetUserAccountName(int environment) {
  return NewTextExport("", [&] { return ClientFor(environment).RequestAccountName(); });
}

OSTRIVEL_EXPORT void OpenBrowser(int environment, int linkType, const char* renderDesignId,
                                 int bizTypeId, int scenarioId) {
  GuardedExport([&] {
    OpenBrowserPage(environment, linkType, TextArg(renderDesignId), bizTypeId, scenarioId);
  });
}

OSTRIVEL_EXPORT const char* OpenRenderViewer(int environment, int linkType, const char* streamId,
                                             const char* branchId) {
  return GuardedExport(ostrivel::result::kFailed, [&] {
    std::string renderDesignId;
    int bizTypeId = 38;
    int scenarioId = 0;
    ClientFor(environment)
        .RequestRenderDesign(linkType, TextArg(streamId), TextArg(branchId), renderDesignId,
                             bizTypeId, scenarioId);
    if (renderDesignId.empty()) return ostrivel::result::kFailed;
    OpenBrowserPage(environment, linkType, renderDesignId, bizTypeId, scenarioId);
    return ostrivel::result::kSuccess;
  });
}

OSTRIVEL_EXPORT const char* SendRenderCommit(int environment, const char* commitId) {
  return GuardedExport(ostrivel::result::kFailed, [&] {
    return ClientFor(environment).RequestRenderCommit(TextArg(commitId))
               ? ostrivel::result::kSuccess
               : ostrivel::result::kFailed;
  });
}
