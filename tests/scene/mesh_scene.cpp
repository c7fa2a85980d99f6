/*
 * Builds flat-array meshes and hands them to the host scene through the MaxHost control calls, and
 * the test fails when a call is refused. Box and Strip fill a SceneMesh. AddNode passes that
 * mesh's arrays along with counts derived from their sizes. NodeOf and SetMultiMaterial then act
 * on the handle that AddNode returned.
 */
#include "mesh_scene.h"

#include <gtest/gtest.h>

namespace scenetest {

SceneMesh Box(float size) {
  SceneMesh m;
  // Bits 0, 1 and 2 of i choose x, y and z, so vertex 5 (binary 101) sits at (size, 0, size).
  for (int i = 0; i < 8; ++i) {
    m.positions.insert(m.positions.end(),
                       {(i & 1) * size, ((i >> 1) & 1) * size, ((i >> 2) & 1) * size});
  }
  // Two triangles per side, indexed by that bit layout: 0,2,3 and 0,3,1 cover the z = 0 side.
  m.faces = {0, 2, 3, 0, 3, 1,  4, 5, 7, 4, 7, 6,  0, 1, 5, 0, 5, 4,
             2, 6, 7, 2, 7, 3,  0, 4, 6, 0, 6, 2,  1, 3, 7, 1, 7, 5};
  return m;
}

SceneMesh Strip(int triangles, const std::vector<int>& matIds) {
  SceneMesh m;
  // Two rows of `columns` vertices; with 4 triangles this gives 4 columns and 8 vertices.
  const int columns = triangles / 2 + 2;
  for (int row = 0; row < 2; ++row) {
    for (int c = 0; c < columns; ++c) {
      m.positions.insert(m.positions.end(), {c * 0.5f, row * 2.0f, (c % 3) * 0.25f});
      m.texVerts.insert(m.texVerts.end(), {c / float(columns), float(row), 0.0f});
    }
  }
  for (int t = 0; t < triangles; ++t) {
    const int c = t / 2;
    const int a = c, b = c + 1, d = columns + c, e = columns + c + 1;
    // Even t takes a, b, d and odd t takes b, e, d over the quad at column t/2. With 4 columns,
    // triangle 3 is 2, 6, 5, and the texture face reuses the same indices.
    const int tri[3] = {t % 2 ? b : a, t % 2 ? e : b, t % 2 ? d : d};
    m.faces.insert(m.faces.end(), tri, tri + 3);
    m.texFaces.insert(m.texFaces.end(), tri, tri + 3);
    // Triangle t takes matIds[t mod size], so ids {1, 2} over 5 triangles give 1, 2, 1, 2, 1.
    if (!matIds.empty()) m.matIds.push_back(matIds[static_cast<size_t>(t) % matIds.size()]);
  }
  return m;
}

// Empty material and texture arrays go as null pointers, and the texture vertex count is the float
// count divided by 3.
unsigned AddNode(const SceneMesh& m, const char* name) {
  const unsigned handle = MaxHost_CreateMeshNode(
      name, m.objectKind, m.positions.data(), m.VertexCount(), m.faces.data(),
      m.matIds.empty() ? nullptr : m.matIds.data(), m.FaceCount(),
      m.texVerts.empty() ? nullptr : m.texVerts.data(), static_cast<int>(m.texVerts.size() / 3),
      m.texFaces.empty() ? nullptr : m.texFaces.data());
  EXPECT_NE(handle, 0u) << "the stand-in refused the mesh";
  return handle;
}

INode* NodeOf(unsigned handle) { return GetCOREInterface()->GetINodeByHandle(handle); }

void SetMultiMaterial(unsigned handle, const std::vector<std::string>& slotNames,
                      const std::vector<int>& filled) {
  std::vector<const char*> names;
  for (const auto& n : slotNames) names.push_back(n.c_str());
  EXPECT_EQ(MaxHost_SetMultiMaterial(handle, "multi", static_cast<int>(names.size()), names.data(),
                                     filled.empty() ? nullptr : filled.data()),
            1);
}

}  // namespace scenetest
