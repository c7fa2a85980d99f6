#pragma once
// Scene builders of the mesh tests: meshes as flat arrays, put into the
// stand-in scene through its control surface.
#include <string>
#include <vector>

#include "maxhost_control.h"
#include "maxsdk.h"

namespace scenetest {

struct SceneMesh {
  std::vector<float> positions;  // 3 per vertex
  std::vector<int> faces;        // 3 per face
  std::vector<int> matIds;       // one per face, or empty for all 0
  std::vector<float> texVerts;   // 3 per texture vertex (u, v, w)
  std::vector<int> texFaces;     // 3 per face when there are texture vertices
  int objectKind = MAXHOST_TRIANGLE_MESH;

  int VertexCount() const { return static_cast<int>(positions.size() / 3); }
  int FaceCount() const { return static_cast<int>(faces.size() / 3); }
};

// A unit cube from (0, 0, 0) to (size, size, size): 8 vertices, 12 faces, no
// texture vertices.
SceneMesh Box(float size = 1.0f);
// `triangles` triangles in a strip over a grid of vertices, each with its own
// texture face; material ids cycle through `matIds` when given.
SceneMesh Strip(int triangles, const std::vector<int>& matIds = {});

// Adds a node to the stand-in scene; fails the test when refused.
unsigned AddNode(const SceneMesh& mesh, const char* name = "mesh");
INode* NodeOf(unsigned handle);
// A Multi/Sub-Object material with these slot names; `filled` marks the slots
// holding a sub-material (all when empty).
void SetMultiMaterial(unsigned handle, const std::vector<std::string>& slotNames,
                      const std::vector<int>& filled = {});

}  // namespace scenetest
