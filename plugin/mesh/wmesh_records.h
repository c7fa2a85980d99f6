#pragma once
// The 2023 build's records as the exports hand them out: made from a mesh and
// added to a registry with their freeing form.
#include "mesh/wmesh.h"

namespace ostrivel {

class MaxMesh;
class ReturnedMemoryRegistry;

// A new record encoded from `mesh` and added to `registry` (WMeshManager).
// Standard exceptions while filling are dropped; the record is still added.
WMesh* MakeWMesh(ReturnedMemoryRegistry& registry, const MaxMesh& mesh);
// As MakeWMesh, then hashed with the stream identifier and, when the mesh had
// no box (a sub-mesh), bounded over its triangles' vertices.
WMesh* MakeHashedWMesh(ReturnedMemoryRegistry& registry, const MaxMesh& mesh,
                       const char* streamId);

}  // namespace ostrivel
