/*
 * Builds the demo scene through the MaxHost_ calls. A grid helper fills position, texture-vertex,
 * face and material-id arrays and creates one triangle-mesh node from them. BuildDemoScene calls
 * the helper once per mesh node and then adds a three-point node of the not-convertible kind. The
 * seed sets the relief, so the two columns, which share seed and size, get identical arrays.
 */
#include "demo_scene.h"

#include <cmath>
#include <string>

#include "maxhost_control.h"

namespace {

// A displaced grid of about `triangles` triangles with texture coordinates;
// `seed` changes the relief so that every seed is its own geometry.
unsigned int GridNode(const char* name, int triangles, int seed, bool twoMaterials) {
  // cells is the grid side in quads, and each quad gives two triangles: 5000 triangles gives
  // sqrt(2500) = 50 cells, while 0 or 1 triangle still gives one cell.
  const int cells = std::max(1, static_cast<int>(std::sqrt(triangles / 2.0)));
  const int side = cells + 1;
  std::vector<float> positions, texVerts;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float h = 0.5f * std::sin(0.3f * x + seed) * std::cos(0.2f * y - seed);
      positions.insert(positions.end(), {static_cast<float>(x), static_cast<float>(y), h});
      texVerts.insert(texVerts.end(), {x / float(cells), y / float(cells), 0.0f});
    }
  }
  std::vector<int> faces, matIds;
  for (int y = 0; y < cells; ++y) {
    for (int x = 0; x < cells; ++x) {
      // a and b are a quad's lower corners and c and d the corners one row up; the diagonal a-d
      // splits the quad into abd and adc.
      const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      faces.insert(faces.end(), {a, b, d, a, d, c});
      // With two materials, columns left of cells/2 get id 2 and the rest get id 0; id 1 is never
      // assigned.
      const int id = twoMaterials && x < cells / 2 ? 2 : 0;
      matIds.insert(matIds.end(), {id, id});
    }
  }
  // One index array serves both geometry and texture faces, because each grid vertex has exactly
  // one texture vertex at the same index.
  return MaxHost_CreateMeshNode(name, MAXHOST_TRIANGLE_MESH, positions.data(),
                                static_cast<int>(positions.size() / 3), faces.data(),
                                matIds.data(), static_cast<int>(faces.size() / 3),
                                texVerts.data(), static_cast<int>(texVerts.size() / 3),
                                faces.data());
}

}  // namespace

DemoScene BuildDemoScene(int nodes, int triangles) {
  DemoScene scene;
  // The first three nodes are fixed, so fewer cannot be built.
  nodes = std::max(nodes, 3);
  scene.multiMaterialNode = GridNode("Facade", triangles, 1, true);
  const char* slots[] = {"(1) Brick", "(2) Glass", "(3) Steel"};
  MaxHost_SetMultiMaterial(scene.multiMaterialNode, "Facade materials", 3, slots, nullptr);
  scene.sharedA = GridNode("Column A", triangles, 2, false);
  scene.sharedB = GridNode("Column B", triangles, 2, false);
  scene.meshNodes = {scene.multiMaterialNode, scene.sharedA, scene.sharedB};
  for (int i = 3; i < nodes; ++i)
    scene.meshNodes.push_back(GridNode(("Terrain " + std::to_string(i)).c_str(), triangles, 10 + i, false));
  // Three points, (0,0,0), (1,0,0) and (1,1,0), with no faces.
  const float line[] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
  scene.shapeNode = MaxHost_CreateMeshNode("Outline", MAXHOST_NOT_CONVERTIBLE, line, 3, nullptr,
                                           nullptr, 0, nullptr, 0, nullptr);
  return scene;
}
