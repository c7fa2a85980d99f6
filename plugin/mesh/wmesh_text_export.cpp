// The single-node text export: the compressed array texts of a node's mesh,
// one row per part.
#include <memory>

#include "mesh/max_mesh.h"
#include "mesh/result_table.h"
#include "mesh/wmesh.h"
#include "nodes/text_export_node.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"
#include "runtime/returned_memory_registry.h"

using namespace ostrivel;

OSTRIVEL_EXPORT WMeshTable GetWMeshFromNode(ULONG handle) {
  return ostrivel::GuardedExport<WMeshTable>(nullptr, [&]() -> WMeshTable {
    INode* node = TextExportNode(handle);
    if (!node) return NotFoundWMeshTable();
    const MaxMesh mesh(node);  // not loaded: one part of empty arrays
    const MeshParts split = SplitIntoParts(mesh);

    WMeshTable table = NewWMeshTable(split.parts.size());
    table[0] = PartsHeader(mesh, split.parts.size());
    for (size_t i = 0; i < split.parts.size(); ++i) {
      auto record = std::make_unique<WMesh>();
      WMeshStats stats;
      FillWMeshText(*record, *split.parts[i], stats);
      WMesh& registered = *record.release();
      WMeshManager().Add(&registered, DestroyWMesh);
      table[i + 1] = NewTextRow(registered);
    }
    return table;
  });
}
