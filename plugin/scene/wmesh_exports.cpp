// The two single-node mesh exports: compressed array texts of a node's mesh,
// and the Draco counts, keys, hashes and bounds of its parts with the
// service's word on whether it already holds each part.
#include <string>
#include <vector>

#include "change_tracker.h"
#include "plugin_export.h"
#include "max_mesh.h"
#include "returned_memory_registry.h"
#include "service_client.h"
#include "service_host.h"
#include "wmesh.h"
#include "wmesh_table.h"

namespace {

INode* NodeByHandle(ULONG handle) {
  return ChangeTracker::Instance().CoreInterface()->GetINodeByHandle(handle);
}

// The parts of a mesh: its sub-meshes when multi-material, else the mesh itself.
struct MeshParts {
  std::vector<MaxMesh> subMeshes;
  std::vector<const MaxMesh*> parts;
};

MeshParts SplitIntoParts(const MaxMesh& mesh) {
  MeshParts split;
  if (mesh.isMultiMaterial) {
    mesh.GetSubMeshes(split.subMeshes);
    for (const MaxMesh& part : split.subMeshes) split.parts.push_back(&part);
  } else {
    split.parts.push_back(&mesh);
  }
  return split;
}

// Slot 1 of a multi-material header carries no message: an empty text.
WMeshTableHeader PartsHeader(const MaxMesh& mesh, size_t parts) {
  return mesh.isMultiMaterial ? NewWMeshTableHeader(std::to_string(parts), "")
                              : NewWMeshTableHeader(kSingleMaterialCount, kSingleMaterialMessage);
}

}  // namespace

OSTRIVEL_EXPORT WMeshTable GetWMeshFromNode(ULONG handle) {
  return ostrivel::GuardedExport<WMeshTable>(nullptr, [&]() -> WMeshTable {
    INode* node = NodeByHandle(handle);
    if (!node) return NotFoundWMeshTable();
    const MaxMesh mesh(node);  // not loaded: one part of empty arrays
    const MeshParts split = SplitIntoParts(mesh);

    WMeshTable table = NewWMeshTable(split.parts.size());
    table[0] = PartsHeader(mesh, split.parts.size());
    for (size_t i = 0; i < split.parts.size(); ++i) {
      auto record = std::make_unique<WMesh>();
      WMeshStats stats;
      FillWMeshText(*record, *split.parts[i], stats);
      WMeshManager().Add(record.get());
      WMesh& registered = *record.release();
      table[i + 1] = NewTextRow(registered);
    }
    return table;
  });
}

OSTRIVEL_EXPORT WMeshTable GetWMeshFromNodeHandle(
    ULONG handle, int environment, const char* streamId) {
  return ostrivel::GuardedExport<WMeshTable>(nullptr, [&]() -> WMeshTable {
    INode* node = NodeByHandle(handle);
    if (!node) return NotFoundWMeshTable();
    const std::string stream = ostrivel::TextArg(streamId);
    const MaxMesh mesh(node);
    const MeshParts split = SplitIntoParts(mesh);

    WMeshTable table = NewWMeshTable(split.parts.size());
    table[0] = PartsHeader(mesh, split.parts.size());
    for (size_t i = 0; i < split.parts.size(); ++i) {
      const MaxMesh& part = *split.parts[i];
      WMeshRow row = NewWMeshRow(kUploadRowSlots);
      table[i + 1] = row;
      WMesh* record = MakeWMesh(WMeshManager(), part);
      FillUploadRowCounts(row, *record);
      record->SetHash(stream);
      SetRowText(row, 5, WMeshObjectKey(record->hash));
      SetRowText(row, 6, kNotHeldHash);
      if (!record->encodeFailed) {  // a part Draco could not encode is not asked about
        const ServiceClient client(HostForEnvironment(environment));
        const std::string check = PrepareWMeshUpload(client, stream, record->hash);
        if (check.find("Error") == std::string::npos) SetRowText(row, 6, record->hash);
      }
      if (mesh.isMultiMaterial) record->ComputeBounds();
      SetRowText(row, 7, BoundsToJson(record->bounds));
    }
    return table;
  });
}
