/*
 * Fills the count slots of an upload row, names a part's stored object, and runs the service check
 * of one part. The check goes through the diff first, then the session cookie, then STS
 * credentials, and each failure gives its own result text.
 */
#include "upload/wmesh_table.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "mesh/wmesh.h"
#include "result_texts.h"
#include "runtime/returned_memory_registry.h"
#include "service_client.h"
#include "session_cookie.h"
#include "sts_credentials.h"

namespace ostrivel {

void FillUploadRowCounts(WMeshRow row, const WMesh& record) {
  SetRowText(row, 0, std::to_string(record.vertexFloatCount));
  SetRowText(row, 1, std::to_string(record.uvFloatCount));
  SetRowText(row, 2, std::to_string(record.normalFloatCount));
  SetRowText(row, 3, std::to_string(record.triangleCount));
  SetRowText(row, 4, record.materialId);
}

// For the hash "ab12", the key is "object/wmesh/ab12.drc".
std::string WMeshObjectKey(const std::string& hash) { return "object/wmesh/" + hash + ".drc"; }

std::string PrepareWMeshUpload(const ServiceClient& client, const std::string& streamId,
                               const std::string& hash) {
  try {
    const std::string reply = client.RequestObjectDiff(streamId, hash);
    // A held object ends the check before any cookie or credential request is made.
    if (DiffReplyHoldsObject(reply, hash)) return kAlreadyHeld;
    if (ReadSessionCookie().empty()) return result::kLostCookies;
    StsCredentials credentials;
    if (!client.RequestStsCredentials(credentials, 1)) return result::kGetStsFailed;
    // The granted path names the object with a "*"; a path without one is unusable.
    std::string key = credentials.path;
    // With no "*", find gives npos, replace throws std::out_of_range, and the catch below returns
    // kException.
    key.replace(key.find('*'), 1, hash + ".drc");
    return result::kUploadToCosFailed;
  } catch (const std::exception&) {
    return result::kException;
  }
}

}  // namespace ostrivel
