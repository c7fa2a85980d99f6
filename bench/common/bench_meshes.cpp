/*
 * Builds the benchmark grid meshes of two shapes and creates a scene node for each through
 * MaxHost_CreateMeshNode, returning its handle. The triangle-count overload picks a near-square
 * grid and passes it to the columns x rows overload. That overload lays out positions row by row,
 * texture vertices island by island, and then two triangles per quad with matching texture faces.
 * The program exits if the node is refused.
 */
#include "bench_meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "maxhost_control.h"

namespace benchmesh {
namespace {

// Ridges every kRidge columns, texture islands every kIsland columns.
constexpr int kRidge = 48;
constexpr int kIsland = 64;

}  // namespace

const char* ShapeName(Shape shape) { return shape == Shape::kWavy ? "wavy" : "ridged"; }

bool ParseShape(const std::string& text, Shape& shape) {
  if (text == "wavy")
    shape = Shape::kWavy;
  else if (text == "ridged")
    shape = Shape::kRidged;
  else
    return false;
  return true;
}

unsigned int AddGridNode(Shape shape, int triangles, int seed, const std::string& name) {
  // Example: 20000 triangles give 10000 quads, 100 columns and 100 rows. Seven give 3 quads, 2
  // columns and 2 rows, which is 8 triangles, so the result can overshoot.
  const int quads = std::max(1, triangles / 2);
  const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(quads))));
  const int rows = std::max(1, (quads + columns - 1) / columns);
  return AddGridNode(shape, columns, rows, seed, name);
}

unsigned int AddGridNode(Shape shape, int columns, int rows, int seed, const std::string& name) {
  std::vector<float> positions, texVerts;
  std::vector<int> faces, texFaces;
  // Vertices are stored row-major, so vertex (r, c) sits at r * (columns + 1) + c; the face loop
  // relies on this.
  const size_t vertexCount = static_cast<size_t>(rows + 1) * (columns + 1);
  positions.reserve(3 * vertexCount);
  const float phase = 0.37f * static_cast<float>(seed);
  const float amplitude = 0.05f + 0.001f * static_cast<float>(seed);
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      if (shape == Shape::kWavy) {
        const float x = c * 0.01f, y = r * 0.01f;
        positions.insert(positions.end(),
                         {x + static_cast<float>(seed), y,
                          amplitude * std::sin(x * 7.0f + phase) * std::cos(y * 5.0f - phase)});
      } else {
        // Dyadic steps keep the strips exactly flat: equal face normals.
        const int fold = (c + seed) % (2 * kRidge);
        // fold runs from 0 to 95, so the height rises and falls linearly with a period of 96
        // columns.
        const float height = static_cast<float>(std::abs(fold - kRidge)) / 128.0f;
        positions.insert(positions.end(), {c / 128.0f + static_cast<float>(seed), r / 128.0f,
                                           height * (1 + seed % 3)});
      }
    }
  }
  // The wavy grid has one texture vertex per vertex; the ridged one repeats
  // the boundary column of every island in the next island.
  const int islandColumns = shape == Shape::kWavy ? columns : kIsland;
  // Rounds up. With 1000 columns this gives 16 islands, and the last island's texture vertices are
  // only partly used.
  const int islands = (columns + islandColumns - 1) / islandColumns;
  const int islandSide = islandColumns + 1;
  for (int k = 0; k < islands; ++k) {
    for (int r = 0; r <= rows; ++r) {
      for (int i = 0; i <= islandColumns; ++i) {
        texVerts.insert(texVerts.end(),
                        {(k + i / float(islandColumns)) / islands, r / float(rows), 0.0f});
      }
    }
  }
  auto texVertex = [&](int r, int c, int island) {
    // Each island is a block of (rows + 1) * islandSide vertices. Column c + 1 = 64 in island 0
    // maps to offset 64, the island's last column, which is why islandSide is islandColumns + 1.
    return island * (rows + 1) * islandSide + r * islandSide + (c - island * islandColumns);
  };
  faces.reserve(6 * static_cast<size_t>(rows) * columns);
  texFaces.reserve(faces.capacity());
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
      // Splits the quad along its a-e diagonal.
      faces.insert(faces.end(), {a, b, e, a, e, d});
      // The island is taken from the quad's left column, so both of its columns resolve within
      // that island.
      const int k = c / islandColumns;
      texFaces.insert(texFaces.end(),
                      {texVertex(r, c, k), texVertex(r, c + 1, k), texVertex(r + 1, c + 1, k),
                       texVertex(r, c, k), texVertex(r + 1, c + 1, k), texVertex(r + 1, c, k)});
    }
  }
  const unsigned int handle = MaxHost_CreateMeshNode(
      name.c_str(), MAXHOST_TRIANGLE_MESH, positions.data(), static_cast<int>(vertexCount),
      faces.data(), nullptr, static_cast<int>(faces.size() / 3), texVerts.data(),
      static_cast<int>(texVerts.size() / 3), texFaces.data());
  if (!handle) {
    std::fprintf(stderr, "the stand-in refused the mesh\n");
    std::exit(1);
  }
  return handle;
}

}  // namespace benchmesh
