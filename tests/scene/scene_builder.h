#pragma once
// Small scenes for the scene-bridge tests, built through the MaxHost_ calls.
#include <vector>

#include "maxhost_control.h"

namespace testsupport {

// A unit cube of 8 vertices and 12 triangles, optionally with 8 texture
// vertices mapped one to one, and per-face material ids.
struct MeshArrays {
  std::vector<float> positions;
  std::vector<int> faces;
  std::vector<int> matIds;
  std::vector<float> texVerts;
  std::vector<int> texFaces;

  static MeshArrays Cube(bool textured = false) {
    MeshArrays m;
    m.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    m.faces = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
               1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    m.matIds.assign(12, 0);
    if (textured) {
      for (int i = 0; i < 8; ++i) m.texVerts.insert(m.texVerts.end(), {0.125f * i, 0.5f, 0.25f});
      m.texFaces = m.faces;
    }
    return m;
  }

  unsigned int Create(const char* name, int kind = MAXHOST_TRIANGLE_MESH) const {
    return MaxHost_CreateMeshNode(name, kind, positions.data(),
                                  static_cast<int>(positions.size() / 3), faces.data(),
                                  matIds.empty() ? nullptr : matIds.data(),
                                  static_cast<int>(faces.size() / 3),
                                  texVerts.empty() ? nullptr : texVerts.data(),
                                  static_cast<int>(texVerts.size() / 3),
                                  texFaces.empty() ? nullptr : texFaces.data());
  }
};

inline unsigned int CubeNode(const char* name, int kind = MAXHOST_TRIANGLE_MESH) {
  return MeshArrays::Cube().Create(name, kind);
}

}  // namespace testsupport
