#pragma once
// The result tables of the WMesh exports: entry 0 of a table points to a
// header of two texts, entries 1..n to one row per part. Every block is
// registered where its kind belongs and stays owned by the library.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

class ServiceClient;
class WMesh;

using WMeshTableHeader = char**;  // [count text, message text]
using WMeshRow = char**;          // 7 (text row) or 8 (upload row) text pointers
using WMeshTable = WMeshRow*;     // [header, row 1, ..., row n]

inline constexpr size_t kTextRowSlots = 7;
inline constexpr size_t kUploadRowSlots = 8;
inline constexpr const char* kNotFoundCount = "0";
inline constexpr const char* kNotFoundMessage = "Failed to Get WMesh.";
inline constexpr const char* kSingleMaterialCount = "1";
inline constexpr const char* kSingleMaterialMessage = "No SubMeshes.";
inline constexpr const char* kAlreadyHeld = "Success: already exist";
inline constexpr const char* kNotHeldHash = "-1";

// A table of 1 + rows entries (ResultArrayRegistry), all null.
WMeshTable NewWMeshTable(size_t rows);
// A header (RowArrayRegistry) holding copies of the two texts (StringRegistry).
WMeshTableHeader NewWMeshTableHeader(const std::string& count, const std::string& message);
// The table of a handle that names no node: {"0", "Failed to Get WMesh."}, no rows.
WMeshTable NotFoundWMeshTable();
// A row of `slots` null text pointers (RowArrayRegistry).
WMeshRow NewWMeshRow(size_t slots);
// A text row pointing into the record's texts: vertices, normals, uvs, vertex
// indices, normal indices, uv indices, material id.
WMeshRow NewTextRow(WMesh& record);
// Slot `slot` of a row becomes a copy of `text` (StringRegistry).
void SetRowText(WMeshRow row, size_t slot, const std::string& text);
// Slots 0..4 of an upload row: vertex, uv, normal float counts, triangle count, material id.
void FillUploadRowCounts(WMeshRow row, const WMesh& record);
// "object/wmesh/" + hash + ".drc"
std::string WMeshObjectKey(const std::string& hash);

// The members of a diff reply, one per hash; empty when the reply says nothing
// (it contains "Error", or is not a JSON object).
nlohmann::json DiffReplyMembers(const std::string& reply);

// Whether a diff reply says the service holds the object of `hash`. A reply
// containing "Error", one that is not a JSON object and one without the hash
// say nothing (false); a member that is not a boolean throws.
bool DiffReplyHoldsObject(const std::string& reply, const std::string& hash);

// The service check of one part: "Success: already exist" when the diff says
// the object is held, else an "Error: ..." text. Never uploads.
std::string PrepareWMeshUpload(const ServiceClient& client, const std::string& streamId,
                               const std::string& hash);
