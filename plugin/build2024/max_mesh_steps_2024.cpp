// The 2024 build's own steps of the mesh extraction: texture coordinates as
// the mesh holds them (u, v, w), and material groups 1..N of the
// multi-material's slot count, with the mesh debug lines.
#include <cstring>
#include <string>

#include "build2024/mesh_debug_log.h"
#include "mesh/max_mesh.h"

namespace ostrivel {

void MaxMesh::GetUVs(const UVVert* textureVertices, int count) {
  if (count <= 0) {
    uvs = std::make_unique<float[]>(3);
    uvs[2] = 1.0f;  // (0, 0, 1)
    uvFloatCount = 3;
    return;
  }
  uvFloatCount = 3 * static_cast<uint64_t>(count);
  uvs = std::make_unique<float[]>(uvFloatCount);
  std::memcpy(uvs.get(), textureVertices, uvFloatCount * sizeof(float));  // packed Point3s
}

void MaxMesh::GetSubMeshesIndices(const Face* faces, int faceCount, Mtl* multiMaterial) {
  AppendMeshDebugLine("SubMtlNum: " + std::to_string(multiMaterial->NumSubMtls()));
  // The ids are 1..n whatever the slots are named or hold; the slot count is
  // read again for every comparison.
  int n = 0;
  for (int i = 1; i <= multiMaterial->NumSubMtls(); ++i) {
    n = i;
    AppendMeshDebugLine("SubMtlID: " + std::to_string(i));
  }
  for (int f = 0; f < faceCount; ++f) {
    const int id = static_cast<int>(faces[f].getMatID()) + 1;
    if (id <= n) {
      materialFaces[id].push_back(f);
    } else {
      AppendMeshDebugLine("faceId: " + std::to_string(id));
      materialFaces[kUnnamedMaterialGroup].push_back(f);
    }
  }
  subMeshCount = static_cast<int>(materialFaces.size());
}

}  // namespace ostrivel
