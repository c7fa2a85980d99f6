/*
 * Builds the per-handle upload tables of GetWMeshFromHandlesWithUpload in a fixed order. First,
 * the nodes' parts are extracted into hashed WMesh records on a pool. Then the hashes of the
 * records that did not fail go to the service in one diff request, and ReadDiffReply sorts them
 * into known and missing. UploadMissing puts each missing object once, and UploadTable reads the
 * outcome back from knownHashes. handleWMeshes and knownHashes are shared across threads, and each
 * is written only under a mutex while workers run.
 */
#include "upload/upload_pipeline.h"

#include <atomic>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cos_upload.h"
#include "export_guard.h"
#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"
#include "mesh/wmesh_records.h"
#include "nodes/change_tracker.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"
#include "runtime/returned_memory_registry.h"
#include "runtime/thread_pool.h"
#include "service_client.h"
#include "service_host.h"
#include "upload/wmesh_table.h"

namespace ostrivel {
namespace {

// Zero means no forced count. The value is atomic so that a test's store and a worker thread's
// read do not race.
std::atomic<unsigned> processorsForTesting{0};

// These are the tries of the credential request, the tries at creating a storage client, and the
// upload attempts per object.
constexpr int kCredentialTries = 6;
constexpr int kClientTries = 3;
constexpr int kPutAttempts = 3;

}  // namespace

size_t PipelineThreadCount() {
  const unsigned forced = processorsForTesting.load();
  // A forced count goes through the same LeavingTwoThreads rule, in place of the platform's
  // processor count.
  return forced ? ThreadPool::LeavingTwoThreads(forced) : ThreadPool::LeavingTwoThreads();
}

void SetProcessorCountForTesting(unsigned processors) { processorsForTesting = processors; }

void ExtractHandleWMeshes(ULONG handle, const std::string& streamId, std::vector<WMesh*>& list) {
  INode* node = ChangeTracker::Instance().CoreInterface()->GetINodeByHandle(handle);
  // A handle that names no node leaves the list untouched. The function only appends, so each
  // node's list must start empty.
  if (!node) return;
  const MaxMesh mesh(node);
  if (!mesh.loaded) return;
  // A multi-material mesh gives one record per sub-mesh, in GetSubMeshes order. Any other mesh
  // gives a single record.
  if (mesh.isMultiMaterial) {
    std::vector<MaxMesh> parts;
    mesh.GetSubMeshes(parts);
    for (const MaxMesh& part : parts)
      list.push_back(MakeHashedWMesh(WMeshManager(), part, streamId.c_str()));
  } else {
    list.push_back(MakeHashedWMesh(WMeshManager(), mesh, streamId.c_str()));
  }
}

void ExtractHandlesParallel(HandleWMeshes& handleWMeshes, const int* handles, int count,
                            const std::string& streamId) {
  // The pool is declared after the mutex, so it is destroyed first. Its destructor runs every
  // queued task and joins the workers before the mutex and the captured references go.
  std::mutex handleWMeshesMutex;
  ThreadPool pool(PipelineThreadCount());
  for (int i = 0; i < count; ++i) {
    // The handle is copied into each task because i keeps changing. A handle given twice runs
    // twice, and the map keeps the list of whichever task stores last.
    const int handle = handles[i];
    pool.Enqueue([&, handle] {
      std::vector<WMesh*> list;
      ExtractHandleWMeshes(static_cast<ULONG>(handle), streamId, list);
      std::lock_guard lock(handleWMeshesMutex);
      handleWMeshes[handle] = std::move(list);
    });
  }
}

void ReadDiffReply(const std::string& reply, const std::vector<WMesh*>& records,
                   KnownHashes& knownHashes, UploadSet& uploadSet) {
  const nlohmann::json parsed = DiffReplyMembers(reply);
  for (WMesh* record : records) {
    if (record->Failed()) continue;
    const auto member = parsed.find(record->hash);
    // A hash missing from the reply, or mapped to something other than a boolean, leaves
    // knownHashes untouched. UploadTable then reports it as not held.
    if (member == parsed.end() || !member->is_boolean()) continue;
    if (member->get<bool>()) {
      knownHashes[record->hash] = true;
    } else {
      // Only the first record of a hash is queued. If two records share hash h and the reply says
      // false, both read false, but the second finds the key already present and is not inserted,
      // so the object is uploaded once.
      if (!knownHashes.count(record->hash)) uploadSet.insert(record);
      knownHashes[record->hash] = false;
    }
  }
}

bool PutWMeshObject(const WMesh& record, const qcloud_cos::CosAPI& client,
                    const std::string& bucket, const std::string& key) {
  // A failed record, or one with no encoded bytes, is never sent.
  if (record.Failed() || record.encoded.size() == 0) return false;
  for (int attempt = 0; attempt < kPutAttempts; ++attempt) {
    // Each attempt builds a fresh stream, because the previous one was moved into
    // UploadStreamToCos. The loop stops at the first success.
    auto stream = std::make_unique<std::istringstream>(
        std::string(record.encoded.data(), record.encoded.size()));
    if (UploadStreamToCos(client, bucket, key, std::move(stream))) return true;
  }
  return false;
}

void UploadWMeshWorker(const WMesh* record, const qcloud_cos::CosAPI& client,
                       const std::string& bucket, KnownHashes& knownHashes,
                       std::mutex& uploadMutex) {
  bool stored = false;
  try {
    stored = PutWMeshObject(*record, client, bucket, WMeshObjectKey(record->hash));
  } catch (const std::exception&) {
    // a kit failure counts as a failed upload; nothing may leave the thread
  }
  // The lock covers only the map write, which other workers make at the same time. A kit exception
  // leaves stored false, so the hash is recorded as not held.
  std::lock_guard lock(uploadMutex);
  knownHashes[record->hash] = stored;
}

void UploadWMeshesThreaded(const UploadSet& uploadSet, const qcloud_cos::CosAPI& client,
                           const std::string& bucket, KnownHashes& knownHashes) {
  // With a batch of 6 and 14 records, threads start in groups of 6, 6 and 2. Each group is joined
  // before the next one starts.
  const size_t batch = PipelineThreadCount();
  std::mutex uploadMutex;
  std::vector<std::thread> held;
  auto joinHeld = [&] {
    for (auto& t : held) t.join();
    held.clear();
  };
  try {
    for (const WMesh* record : uploadSet) {
      if (held.size() >= batch) joinHeld();
      held.emplace_back(UploadWMeshWorker, record, std::cref(client), std::cref(bucket),
                        std::ref(knownHashes), std::ref(uploadMutex));
    }
  } catch (...) {
    // If starting a thread throws, the threads already started are joined before rethrowing,
    // because destroying a joinable std::thread calls std::terminate.
    joinHeld();
    throw;
  }
  joinHeld();
}

namespace {

// Credentials (up to six requests) and a client (up to three tries), then the
// uploads. Failures leave the records unknown or false.
void UploadMissing(const ServiceClient& client, const UploadSet& uploadSet,
                   KnownHashes& knownHashes) {
  StsCredentials credentials;
  bool granted = false;
  for (int i = 0; i < kCredentialTries && !granted; ++i)
    granted = client.RequestStsCredentials(credentials, 1);
  // Without a grant no upload happens, and the queued hashes keep the false that ReadDiffReply
  // gave them.
  if (!granted) return;
  for (int i = 0; i < kClientTries; ++i) {
    std::unique_ptr<qcloud_cos::CosAPI> cos;
    try {
      cos = CreateCosClient(credentials.appId, credentials.region, credentials.tempAccessKeyId,
                            credentials.tempAccessKeySecret, credentials.securityToken);
    } catch (const std::exception&) {
      // A throw, or a null client, moves on to the next of the three tries.
      continue;
    }
    if (!cos) continue;
    try {
      UploadWMeshesThreaded(uploadSet, *cos, credentials.physicalBucketName, knownHashes);
    } catch (const std::exception&) {
      // the records not uploaded stay false
    }
    // Once a client exists, the uploads run once and the function returns, whether or not they
    // succeeded.
    return;
  }
}

WMeshTable UploadTable(int handle, const std::vector<WMesh*>& records,
                       const KnownHashes& knownHashes) {
  WMeshTable table = NewWMeshTable(records.size());
  // Row 0 is the header, holding the handle and the record count as texts. Record k fills row k +
  // 1.
  table[0] = NewWMeshTableHeader(std::to_string(handle), std::to_string(records.size()));
  for (size_t k = 0; k < records.size(); ++k) {
    const WMesh& record = *records[k];
    WMeshRow row = NewWMeshRow(kUploadRowSlots);
    table[k + 1] = row;
    FillUploadRowCounts(row, record);
    SetRowText(row, 5, WMeshObjectKey(record.hash));
    const auto known = knownHashes.find(record.hash);
    // Slot 6 holds the hash only when the record did not fail and knownHashes maps its hash to
    // true. A hash the reply left out, or one whose upload failed, gives kNotHeldHash.
    const bool held = !record.Failed() && known != knownHashes.end() && known->second;
    SetRowText(row, 6, held ? record.hash : kNotHeldHash);
    SetRowText(row, 7, BoundsToJson(record.bounds));
  }
  return table;
}

WMeshTable* RegisteredTopArray(size_t count) {
  // The array is value-initialised, so every table is null until filled. A count of 0 still yields
  // an array, and it is registered like any other.
  auto* top = new WMeshTable[count]();
  UploadTableRegistry().Add(top);
  return top;
}

}  // namespace
}  // namespace ostrivel

using ostrivel::ExtractHandlesParallel;
using ostrivel::HandleWMeshes;
using ostrivel::HostForEnvironment;
using ostrivel::KnownHashes;
using ostrivel::ReadDiffReply;
using ostrivel::RegisteredTopArray;
using ostrivel::ServiceClient;
using ostrivel::UploadMissing;
using ostrivel::UploadSet;
using ostrivel::UploadTable;
using ostrivel::WMesh;
using ostrivel::WMeshTable;

OSTRIVEL_EXPORT WMeshTable* GetWMeshFromHandlesWithUpload(const int* handles, int count,
                                                          int environment, const char* streamId) {
  return ostrivel::GuardedExport<WMeshTable*>(nullptr, [&]() -> WMeshTable* {
    // A negative count returns an empty registered array rather than null, and a null handle array
    // is read as no handles.
    if (count < 0) return RegisteredTopArray(0);
    if (!handles) count = 0;
    const std::string stream = ostrivel::TextArg(streamId);

    HandleWMeshes handleWMeshes;
    ExtractHandlesParallel(handleWMeshes, handles, count, stream);

    std::vector<WMesh*> ordered;
    std::string identifiers;
    for (int i = 0; i < count; ++i) {
      // Records are taken in handle order, then part order, so the first record of a hash in
      // ReadDiffReply is the first one met here. Each hash is followed by a space, as in "h1 h2 ".
      for (WMesh* record : handleWMeshes[handles[i]]) {
        if (record->Failed()) continue;  // nothing to ask about
        ordered.push_back(record);
        identifiers += record->hash;
        identifiers += ' ';
      }
    }

    const ServiceClient client(HostForEnvironment(environment));
    KnownHashes knownHashes;
    UploadSet uploadSet;
    ReadDiffReply(client.RequestObjectDiff(stream, identifiers), ordered, knownHashes, uploadSet);
    // Credentials are requested only when something is missing.
    if (!uploadSet.empty()) UploadMissing(client, uploadSet, knownHashes);

    WMeshTable* top = RegisteredTopArray(static_cast<size_t>(count));
    // There is one table per input position, so a repeated handle gets a table built from the same
    // record list each time.
    for (int i = 0; i < count; ++i) top[i] = UploadTable(handles[i], handleWMeshes[handles[i]], knownHashes);
    return top;
  });
}
