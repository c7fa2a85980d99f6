// Records made from a mesh, encoded and added to a registry with DestroyWMesh.
#include "mesh/wmesh_records.h"

#include <exception>
#include <memory>

#include "mesh/max_mesh.h"
#include "runtime/returned_memory_registry.h"

namespace ostrivel {
namespace {

template <class Fill>
WMesh* MakeRegisteredWMesh(ReturnedMemoryRegistry& registry, Fill&& fill) {
  auto record = std::make_unique<WMesh>();
  try {
    fill(*record);
  } catch (const std::exception&) {
    // The record keeps what was filled, but never the bytes of a cut-short encode.
    if (record->encodeFailed) record->encoded.Clear();
  }
  WMesh* made = record.release();
  registry.Add(made, DestroyWMesh);
  return made;
}

}  // namespace

WMesh* MakeWMesh(ReturnedMemoryRegistry& registry, const MaxMesh& mesh) {
  return MakeRegisteredWMesh(registry, [&](WMesh& record) { record.EncodeDraco(mesh); });
}

WMesh* MakeHashedWMesh(ReturnedMemoryRegistry& registry, const MaxMesh& mesh,
                       const char* streamId) {
  return MakeRegisteredWMesh(registry, [&](WMesh& record) {
    record.EncodeDraco(mesh);
    record.SetHash(streamId);
    if (record.bounds.IsEmpty()) record.ComputeBounds(mesh);
  });
}

}  // namespace ostrivel
