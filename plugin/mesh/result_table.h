#pragma once
// The result tables of the WMesh exports: entry 0 of a table points to a
// header of two texts, entries 1..n to one row per part. Every block is
// registered where its kind belongs and stays owned by the library.
#include <cstddef>
#include <string>

namespace ostrivel {

class MaxMesh;
class WMesh;

using WMeshTableHeader = char**;  // [count text, message text]
using WMeshRow = char**;          // 7 (text row) or 8 (upload row) text pointers
using WMeshTable = WMeshRow*;     // [header, row 1, ..., row n]

inline constexpr size_t kTextRowSlots = 7;
inline constexpr const char* kNotFoundCount = "0";
inline constexpr const char* kNotFoundMessage = "Failed to Get WMesh.";
inline constexpr const char* kSingleMaterialCount = "1";
inline constexpr const char* kSingleMaterialMessage = "No SubMeshes.";

// A table of 1 + rows entries (ResultArrayRegistry), all null.
WMeshTable NewWMeshTable(size_t rows);
// A header (RowArrayRegistry) holding copies of the two texts (StringRegistry).
WMeshTableHeader NewWMeshTableHeader(const std::string& count, const std::string& message);
// The table of a handle that names no node: {"0", "Failed to Get WMesh."}, no rows.
WMeshTable NotFoundWMeshTable();
// The header of a mesh split into `parts`: {"1", "No SubMeshes."} for one
// material, else the part count and an empty text.
WMeshTableHeader PartsHeader(const MaxMesh& mesh, size_t parts);
// A row of `slots` null text pointers (RowArrayRegistry).
WMeshRow NewWMeshRow(size_t slots);
// A text row pointing into the record's texts: vertices, normals, uvs, vertex
// indices, normal indices, uv indices, material id.
WMeshRow NewTextRow(WMesh& record);
// Slot `slot` of a row becomes a copy of `text` (StringRegistry).
void SetRowText(WMeshRow row, size_t slot, const std::string& text);

}  // namespace ostrivel
