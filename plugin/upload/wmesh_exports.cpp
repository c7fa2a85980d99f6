// The single-node upload-row export of the 2023 build: the Draco counts, keys,
// hashes and bounds of a node's parts with the service's word on whether it
// already holds each part.
#include <string>
#include <vector>

#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"
#include "mesh/wmesh_records.h"
#include "nodes/node_sets.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"
#include "runtime/returned_memory_registry.h"
#include "service_client.h"
#include "service_host.h"
#include "upload/wmesh_table.h"

using namespace ostrivel;

OSTRIVEL_EXPORT WMeshTable GetWMeshFromNodeHandle(
    ULONG handle, int environment, const char* streamId) {
  return ostrivel::GuardedExport<WMeshTable>(nullptr, [&]() -> WMeshTable {
    INode* node = NodeFromHandle(handle);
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
      // Encoded and hashed inside the record's own guard, so that a part that
      // fails there still gets its row; a sub-mesh is bounded over its own
      // triangles, a whole mesh keeps the box read from the scene.
      WMesh* record = MakeHashedWMesh(WMeshManager(), part, stream.c_str());
      FillUploadRowCounts(row, *record);
      SetRowText(row, 5, WMeshObjectKey(record->hash));
      SetRowText(row, 6, kNotHeldHash);
      if (!record->Failed()) {
        const ServiceClient client(HostForEnvironment(environment));
        const std::string check = PrepareWMeshUpload(client, stream, record->hash);
        if (check.find("Error") == std::string::npos) SetRowText(row, 6, record->hash);
      }
      SetRowText(row, 7, BoundsToJson(record->bounds));
    }
    return table;
  });
}
