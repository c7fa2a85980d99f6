// The single-node text export: the compressed array texts of a node's mesh,
// one row per part.
#include <memory>

#include "max_mesh.h"
#include "node_sets.h"
#include "plugin_export.h"
#include "result_table.h"
#include "returned_memory_registry.h"
#include "wmesh.h"
#ifdef OSTRIVEL_MAX_2024
#include "selected_node.h"
#endif

OSTRIVEL_EXPORT WMeshTable GetWMeshFromNode(ULONG handle) {
  return ostrivel::GuardedExport<WMeshTable>(nullptr, [&]() -> WMeshTable {
#ifdef OSTRIVEL_MAX_2024
    INode* node = SelectedNodeByHandle(handle);
#else
    INode* node = NodeFromHandle(handle);
#endif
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
