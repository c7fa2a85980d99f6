/*
 * Declares the library's exported functions with C linkage, so they keep unmangled names and take
 * only ints and C strings for the scripting side to bind. Each takes an environment number first,
 * except CosTest and UnregisterHTTPStreamFactory. Results come back three ways: nothing, a const
 * char*, or a char* buffer.
 */
#pragma once
// The C exports of ostrivel_common, as the scripting side binds them (exports.txt).
// A returned char* is a new[] text that becomes the caller's; a const char* stays the library's.
extern "C" {
void CosTest();
void CreateStreamBranch(int environment, const char* streamId, const char* name,
                        const char* description);
// Its parameters after environment match ServiceClient::GraphqlCreateStreamBranchCommit name for
// name and in order.
char* CreateStreamBranchCommit(int environment, const char* streamId, const char* branchName,
                               const char* objectId, const char* message,
                               const char* sourceApplication, const char* taskIds,
                               int totalChildrenCount);
void CreateUserStream(int environment, const char* name, const char* description);
void DeleteStreamBranch(int environment, const char* streamId, const char* id);
void DeleteUserStream(int environment, const char* id);
// The streamId and objectIds names match ServiceClient::RequestObjectDiff.
char* GetDiffFromServer(int environment, const char* streamId, const char* objectIds);
char* GetStreamBranchByType(int environment, const char* streamId, int type);
char* GetStreamBranches(int environment, const char* streamId, int limit);
char* GetUploadDataStatus(int environment, const char* ids);
char* GetUserAccountName(int environment);
char* GetUserStreams(int environment, int limit);
void OpenBrowser(int environment, int linkType, const char* renderDesignId, int bizTypeId,
                 int scenarioId);
const char* OpenRenderViewer(int environment, int linkType, const char* streamId,
                             const char* branchId);
const char* SendRenderCommit(int environment, const char* commitId);
void UnregisterHTTPStreamFactory();
char* UploadDataToServer(int environment, const char* streamId, const char* data, int length,
                         int async, int branchType);
}
