#pragma once
// The exports of ostrivel_common as the scripting side binds them.
extern "C" {
using CosTestFn = void();
using CreateStreamBranchFn = void(int, const char*, const char*, const char*);
using CreateStreamBranchCommitFn = char*(int, const char*, const char*, const char*, const char*,
                                         const char*, const char*, int);
using CreateUserStreamFn = void(int, const char*, const char*);
using DeleteStreamBranchFn = void(int, const char*, const char*);
using DeleteUserStreamFn = void(int, const char*);
using GetDiffFromServerFn = char*(int, const char*, const char*);
using GetStreamBranchByTypeFn = char*(int, const char*, int);
using GetStreamBranchesFn = char*(int, const char*, int);
using GetUploadDataStatusFn = char*(int, const char*);
using GetUserAccountNameFn = char*(int);
using GetUserStreamsFn = char*(int, int);
using OpenBrowserFn = void(int, int, const char*, int, int);
using OpenRenderViewerFn = const char*(int, int, const char*, const char*);
using SendRenderCommitFn = const char*(int, const char*);
using UnregisterHTTPStreamFactoryFn = void();
using UploadDataToServerFn = char*(int, const char*, const char*, int, int, int);
}
