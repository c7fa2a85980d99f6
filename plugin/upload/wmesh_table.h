#pragma once
// The upload rows of the 2023 build's WMesh exports (counts, object key, hash,
// bounds) and the service check of one part.
#include <string>

#include <nlohmann/json.hpp>

#include "mesh/result_table.h"
#include "reply_readers.h"  // the diff reply reader

namespace ostrivel {

class ServiceClient;

inline constexpr size_t kUploadRowSlots = 8;
inline constexpr const char* kAlreadyHeld = "Success: already exist";
inline constexpr const char* kNotHeldHash = "-1";

// Slots 0..4 of an upload row: vertex, uv, normal float counts, triangle count, material id.
void FillUploadRowCounts(WMeshRow row, const WMesh& record);
// "object/wmesh/" + hash + ".drc"
std::string WMeshObjectKey(const std::string& hash);

// The service check of one part: "Success: already exist" when the diff says
// the object is held, else an "Error: ..." text. Never uploads.
std::string PrepareWMeshUpload(const ServiceClient& client, const std::string& streamId,
                               const std::string& hash);

}  // namespace ostrivel
