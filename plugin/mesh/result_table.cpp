/*
 * Builds the pointer tables that the WMesh exports hand back to the scripting side. A table is an
 * array whose entry 0 is a two-text header and whose later entries are rows of text pointers.
 * Tables go into ResultArrayRegistry, while headers and rows go into RowArrayRegistry. Texts the
 * library makes are copied through CopyStringToRegistry, but NewTextRow only points into strings
 * that a WMesh record already owns.
 */
#include "mesh/result_table.h"

#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"
#include "runtime/returned_memory_registry.h"

namespace ostrivel {
namespace {

// Registered before anything can throw, so the block is never lost.
template <class T>
T** NewPointerArray(ReturnedMemoryRegistry& registry, size_t count) {
  // The `()` value-initializes the block, so every slot starts null until a caller fills it.
  T** block = new T*[count]();
  registry.Add(block);
  return block;
}

}  // namespace

WMeshTable NewWMeshTable(size_t rows) {
  // One extra entry holds the header, so NewWMeshTable(0) still has one slot, and 3 rows give 4
  // entries.
  return NewPointerArray<char*>(ResultArrayRegistry(), rows + 1);
}

WMeshTableHeader NewWMeshTableHeader(const std::string& count, const std::string& message) {
  // The header is a two-slot row, so it is registered in RowArrayRegistry and not with the table.
  WMeshTableHeader header = NewWMeshRow(2);
  header[0] = CopyStringToRegistry(count.c_str());
  header[1] = CopyStringToRegistry(message.c_str());
  return header;
}

WMeshTable NotFoundWMeshTable() {
  WMeshTable table = NewWMeshTable(0);
  table[0] = NewWMeshTableHeader(kNotFoundCount, kNotFoundMessage);
  return table;
}

// Slot 1 of a multi-material header carries no message: an empty text.
WMeshTableHeader PartsHeader(const MaxMesh& mesh, size_t parts) {
  // For example, a multi-material mesh split into 3 parts gets the header {"3", ""}.
  return mesh.isMultiMaterial ? NewWMeshTableHeader(std::to_string(parts), "")
                              : NewWMeshTableHeader(kSingleMaterialCount, kSingleMaterialMessage);
}

WMeshRow NewWMeshRow(size_t slots) { return NewPointerArray<char>(RowArrayRegistry(), slots); }

WMeshRow NewTextRow(WMesh& record) {
  // The row borrows the strings' buffers, so the record must stay alive and unmodified for as long
  // as the row is read.
  WMeshRow row = NewWMeshRow(kTextRowSlots);
  row[0] = record.vertices.data();
  row[1] = record.normals.data();
  row[2] = record.uvs.data();
  row[3] = record.vertexIndices.data();
  row[4] = record.normalIndices.data();
  row[5] = record.uvIndices.data();
  row[6] = record.materialId.data();
  return row;
}

void SetRowText(WMeshRow row, size_t slot, const std::string& text) {
  // The caller must keep `slot` below the row's size. Any pointer already in that slot is
  // replaced.
  row[slot] = CopyStringToRegistry(text.c_str());
}

}  // namespace ostrivel
