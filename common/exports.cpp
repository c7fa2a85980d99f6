// The exported functions of the service-client library, bound by name by the
// scripting side. Each runs one request through the boundary guard.
#include <Poco/Net/HTTPSStreamFactory.h>
#include <Poco/Net/HTTPStreamFactory.h>

#include <stdexcept>
#include <string_view>

#include "export_guard.h"
#include "export_macro.h"
#include "ostrivel_common_exports.h"
#include "render_requests.h"
#include "result_texts.h"
#include "service_client.h"
#include "service_host.h"

namespace ostrivel {
namespace {
// Each export builds a new client from the environment number, so no client state carries over
// between calls.
ServiceClient ClientFor(int environment) { return ServiceClient(HostForEnvironment(environment)); }
}  // namespace
}  // namespace ostrivel

using ostrivel::ClientFor;
using ostrivel::GuardedExport;
using ostrivel::NewTextExport;
using ostrivel::OpenBrowserPage;
using ostrivel::TextArg;

// The body is empty: binding it by name works, and calling it does nothing.
OSTRIVEL_EXPORT void CosTest() {}

// A void export: a thrown failure is swallowed and the caller gets no sign of it.
OSTRIVEL_EXPORT void CreateStreamBranch(int environment, const char* streamId, const char* name,
                                        const char* description) {
  GuardedExport([&] {
    ClientFor(environment).GraphqlCreateStreamBranch(TextArg(streamId), TextArg(name),
                                                     TextArg(description));
  });
}

// The caller owns the returned block either way. On an exception it is a new empty text, not null,
// so it is always freed the same way. The result is null only when allocation fails.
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

// The failure text here is `kException` rather than "", so a thrown error can be told apart from
// an empty answer.
OSTRIVEL_EXPORT char* GetDiffFromServer(int environment, const char* streamId,
                                        const char* objectIds) {
  return NewTextExport(ostrivel::result::kException, [&] {
    return ClientFor(environment).RequestObjectDiff(TextArg(streamId), TextArg(objectIds));
  });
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

OSTRIVEL_EXPORT char* GetUploadDataStatus(int environment, const char* ids) {
  return NewTextExport(ostrivel::result::kException,
                       [&] { return ClientFor(environment).RequestUploadStatus(TextArg(ids)); });
}

OSTRIVEL_EXPORT char* GetUserAccountName(int environment) {
  return NewTextExport("", [&] { return ClientFor(environment).RequestAccountName(); });
}

// Failures are swallowed as in the other void exports.
OSTRIVEL_EXPORT void OpenBrowser(int environment, int linkType, const char* renderDesignId,
                                 int bizTypeId, int scenarioId) {
  GuardedExport([&] {
    OpenBrowserPage(environment, linkType, TextArg(renderDesignId), bizTypeId, scenarioId);
  });
}

// The result is one of the `result` constants, not a new block, so unlike the text exports the
// caller must not free it.
OSTRIVEL_EXPORT const char* OpenRenderViewer(int environment, int linkType, const char* streamId,
                                             const char* branchId) {
  return GuardedExport(ostrivel::result::kFailed, [&] {
    std::string renderDesignId;
    // These are passed to `RequestRenderDesign` by reference; the values it leaves in them are
    // what `OpenBrowserPage` receives.
    int bizTypeId = 38;
    int scenarioId = 0;
    ClientFor(environment)
        .RequestRenderDesign(linkType, TextArg(streamId), TextArg(branchId), renderDesignId,
                             bizTypeId, scenarioId);
    // With no design id the browser is not opened.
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

// Takes POCO's "http" and "https" stream factories, which the object-storage
// kit registers for the process, out again. Silent when they are not there.
OSTRIVEL_EXPORT void UnregisterHTTPStreamFactory() {
  // The inner catch takes only `std::exception`; anything else is caught by the outer guard.
  // Either way the call is silent.
  GuardedExport([] {
    try {
      Poco::Net::HTTPStreamFactory::unregisterFactory();
      Poco::Net::HTTPSStreamFactory::unregisterFactory();
    } catch (const std::exception&) {
    }
  });
}

OSTRIVEL_EXPORT char* UploadDataToServer(int environment, const char* streamId, const char* data,
                                         int length, int async, int branchType) {
  return NewTextExport(ostrivel::result::kException, [&] {
    // Checked inside the guard, so a negative length comes back as the `kException` text rather
    // than a crash.
    if (length < 0) throw std::length_error("negative length");
    if (!data && length > 0) throw std::invalid_argument("no data");
    // Null data with length 0 becomes an empty block. The view points at the caller's memory,
    // which must hold `length` bytes for the whole call; embedded NUL bytes are kept.
    const std::string_view block(data ? data : "", static_cast<size_t>(length));
    // The environment goes both to choosing the host and to `UploadObjectData`. A nonzero `async`
    // becomes true.
    return ClientFor(environment)
        .UploadObjectData(TextArg(streamId), block, async != 0, environment, branchType);
  });
}
