#pragma once
// The incremental mesh upload: extract every node's parts on a pool, ask the
// service once which hashes it holds, upload each missing object once, and
// report per node handle.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cossdk.h"
#include "maxsdk.h"

namespace ostrivel {

class WMesh;

using HandleWMeshes = std::map<int, std::vector<WMesh*>>;
using KnownHashes = std::map<std::string, bool>;
using UploadSet = std::set<WMesh*>;  // ordered by record identity

// Threads for extraction and uploads: max(1, c - 2), c the processor count.
size_t PipelineThreadCount();
// Tests pretend another processor count; 0 goes back to the platform's.
void SetProcessorCountForTesting(unsigned processors);

// The parts of one node as hashed records (WMeshManager); nothing for a
// missing node or a mesh that did not load.
void ExtractHandleWMeshes(ULONG handle, const std::string& streamId, std::vector<WMesh*>& list);
void ExtractHandlesParallel(HandleWMeshes& handleWMeshes, const int* handles, int count,
                            const std::string& streamId);

// Reads the diff reply for the records in identifier-list order: true marks
// the hash known, false queues the first record of the hash for upload.
void ReadDiffReply(const std::string& reply, const std::vector<WMesh*>& records,
                   KnownHashes& knownHashes, UploadSet& uploadSet);

bool PutWMeshObject(const WMesh& record, const qcloud_cos::CosAPI& client,
                    const std::string& bucket, const std::string& key);
void UploadWMeshWorker(const WMesh* record, const qcloud_cos::CosAPI& client,
                       const std::string& bucket, KnownHashes& knownHashes,
                       std::mutex& uploadMutex);
// Uploads in batches of PipelineThreadCount(): a batch starts when the
// previous one has ended.
void UploadWMeshesThreaded(const UploadSet& uploadSet, const qcloud_cos::CosAPI& client,
                           const std::string& bucket, KnownHashes& knownHashes);

}  // namespace ostrivel
