// The encoder's direct de-duplication against Draco's own: the same points,
// faces and values, and byte for byte the same encoding, over meshes that
// exercise every merge rule.
#include <draco/mesh/mesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draco/deduplicated_draco_mesh.h"
#include "draco/draco_mesh_encoder.h"
#include "draco_library_mesh.h"
#include "flat_mesh.h"
#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"

using namespace ostrivel;

namespace {

using scenetest::FlatMesh;

FlatMesh OneTriangle() {
  FlatMesh m{"one triangle", {0, 0, 0, 1, 0, 0, 0, 2, 0}, {0, 0, 1}, {0, 0, 1, 0, 0, 1}};
  m.Triangle({0, 1, 2}, {0, 0, 0}, {0, 1, 2});
  return m;
}

// A wavy grid as extraction delivers it: shared vertices and texture
// vertices, one normal per face.
FlatMesh WavyGrid(int columns, int rows) {
  FlatMesh m{"shared vertices, face normals"};
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      const float x = c * 0.1f, y = r * 0.1f;
      m.vertices.insert(m.vertices.end(), {x, y, 0.3f * std::sin(x * 2) * std::cos(y * 3)});
      m.uvs.insert(m.uvs.end(), {c / float(columns), r / float(rows)});
    }
  }
  int face = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
      for (const auto& t : {std::array{a, b, e}, std::array{a, e, d}}) {
        m.Triangle({t[0], t[1], t[2]}, {face, face, face}, {t[0], t[1], t[2]});
        m.normals.insert(m.normals.end(), {0.1f * (face % 7), 0.2f, 0.97f});
        ++face;
      }
    }
  }
  return m;
}

// A flat grid: every face normal is the same value at its own index, so the
// corners of neighbouring faces merge.
FlatMesh FlatGrid(int cells) {
  FlatMesh m = WavyGrid(cells, cells);
  m.name = "flat grid, equal normals at different indices";
  for (size_t i = 0; i < m.vertices.size(); i += 3) m.vertices[i + 2] = 0;
  for (size_t i = 0; i < m.normals.size(); i += 3) {
    m.normals[i] = 0;
    m.normals[i + 1] = 0;
    m.normals[i + 2] = 1;
  }
  return m;
}

// The grid cut by a texture seam down the middle column: the texture vertices
// of that column exist twice, with different u, used from either side.
FlatMesh TextureSeams(int cells) {
  FlatMesh m = FlatGrid(cells);
  m.name = "texture seams";
  const int side = cells + 1, seam = cells / 2;
  std::vector<int> copyOf(m.uvs.size() / 2, -1);
  for (int r = 0; r <= cells; ++r) {
    const int t = r * side + seam;
    copyOf[t] = static_cast<int>(m.uvs.size() / 2);
    m.uvs.insert(m.uvs.end(), {1.0f, m.uvs[2 * t + 1]});
  }
  for (size_t f = 0; f < m.uvIndices.size() / 3; ++f) {
    bool right = false;
    for (int c = 0; c < 3; ++c) right = right || m.vertexIndices[3 * f + c] % side > seam;
    if (!right) continue;
    for (int c = 0; c < 3; ++c) {
      int& u = m.uvIndices[3 * f + c];
      if (copyOf[u] >= 0) u = copyOf[u];
    }
  }
  return m;
}

// A cube: 8 positions, 6 face normals each shared by two triangles, so every
// corner splits across the sharp edges; one texture vertex per face corner.
FlatMesh SharpCube() {
  FlatMesh m{"sharp normals (cube)"};
  for (int i = 0; i < 8; ++i)
    m.vertices.insert(m.vertices.end(), {float(i & 1), float(i >> 1 & 1), float(i >> 2)});
  m.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (int q = 0; q < 6; ++q) {
    m.normals.insert(m.normals.end(), normals[q], normals[q] + 3);
    const int* v = quads[q];
    m.Triangle({v[0], v[1], v[2]}, {q, q, q}, {0, 1, 2});
    m.Triangle({v[0], v[2], v[3]}, {q, q, q}, {0, 2, 3});
  }
  return m;
}

// Equal values stored at several indices, -0 beside +0 (which stay apart), a
// value no corner uses (it still sets the quantisation range), and corners
// that reach equal values through different indices.
FlatMesh RepeatedValues() {
  FlatMesh m{"repeated values at different indices"};
  m.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, -0.0f, 0, 0, 0, 1, 0, 1, 1, 0, 50, 50, 50};
  m.normals = {0, 0, 1, 0, 0, 1, 0, 0, -0.0f, 0, 0, 1};
  m.uvs = {0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1};
  m.Triangle({0, 1, 2}, {0, 0, 0}, {0, 1, 2});
  m.Triangle({4, 3, 5}, {1, 3, 1}, {4, 3, 2});
  m.Triangle({3, 6, 5}, {2, 2, 2}, {1, 5, 2});
  m.Triangle({1, 6, 2}, {3, 1, 0}, {3, 5, 2});
  return m;
}

// Triangles that repeat a corner, are collinear, or collapse to one point.
FlatMesh DegenerateTriangles() {
  FlatMesh m = OneTriangle();
  m.name = "degenerate triangles";
  m.vertices.insert(m.vertices.end(), {2, 0, 0, 0, 0, 0});
  m.Triangle({0, 0, 1}, {0, 0, 0}, {0, 0, 1});
  m.Triangle({0, 1, 3}, {0, 0, 0}, {0, 1, 1});
  m.Triangle({2, 2, 2}, {0, 0, 0}, {2, 2, 2});
  m.Triangle({4, 0, 2}, {0, 0, 0}, {0, 0, 2});
  m.Triangle({1, 2, 0}, {0, 0, 0}, {1, 2, 0});
  return m;
}

// Random corners over small value pools: many merges and many hash
// collisions of the tables, which also grow several times.
FlatMesh RandomPools(int triangles) {
  FlatMesh m{"random corners over small pools"};
  std::mt19937 random(7);
  for (int i = 0; i < 600; ++i) m.vertices.push_back(float(random() % 40) * 0.25f);
  for (int i = 0; i < 300; ++i) m.normals.push_back(float(random() % 3) - 1.0f);
  for (int i = 0; i < 200; ++i) m.uvs.push_back(float(random() % 5) * 0.5f);
  for (int t = 0; t < triangles; ++t) {
    for (int c = 0; c < 3; ++c) {
      m.vertexIndices.push_back(int(random() % 200));
      m.normalIndices.push_back(int(random() % 100));
      m.uvIndices.push_back(int(random() % 100));
    }
  }
  return m;
}

// Triangles around one apex, each two sharing a face normal: the apex gathers
// more points than a position keeps in its own chain, so they move into a
// hash table, where later corners of the apex find theirs.
FlatMesh Fan(int triangles) {
  FlatMesh m{"fan around one apex"};
  m.vertices = {0, 0, 1};
  m.uvs = {0.5f, 0.5f};
  for (int i = 0; i <= triangles; ++i) {
    const float a = 6.2831853f * float(i) / float(triangles);
    m.vertices.insert(m.vertices.end(), {std::cos(a), std::sin(a), 0});
    m.uvs.insert(m.uvs.end(), {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int i = 0; i < triangles; ++i) {
    const float a = 6.2831853f * (float(i) + 1) / float(triangles);
    if (i % 2 == 0) m.normals.insert(m.normals.end(), {0.7f * std::cos(a), 0.7f * std::sin(a), 0.7f});
    m.Triangle({0, 1 + i, 2 + i}, {i / 2, i / 2, i / 2}, {0, 1 + i, 2 + i});
  }
  return m;
}

// Every vertex at one place (a mesh scaled to nothing): all corners share one
// position, with the grid's own normals and texture coordinates.
FlatMesh CollapsedToOnePoint(int cells) {
  FlatMesh m = WavyGrid(cells, cells);
  m.name = "collapsed to one point";
  std::fill(m.vertices.begin(), m.vertices.end(), 0.5f);
  return m;
}

// A material part as GetSubMeshes makes it: unwelded, every corner its own
// copy of its values.
FlatMesh MultiMaterialPart() {
  FlatMesh source = TextureSeams(6);
  MaxMesh whole;
  auto copy = [](const auto& v) {
    using T = typename std::decay_t<decltype(v)>::value_type;
    auto a = std::make_unique<T[]>(v.size());
    std::copy(v.begin(), v.end(), a.get());
    return a;
  };
  whole.vertices = copy(source.vertices);
  whole.normals = copy(source.normals);
  whole.uvs = copy(source.uvs);
  whole.vertexIndices = copy(source.vertexIndices);
  whole.normalIndices = copy(source.normalIndices);
  whole.uvIndices = copy(source.uvIndices);
  whole.vertexFloatCount = source.vertices.size();
  whole.normalFloatCount = source.normals.size();
  whole.uvFloatCount = source.uvs.size();
  whole.indexCount = source.vertexIndices.size();
  for (int f = 0; f < int(whole.indexCount / 3); ++f)
    whole.materialFaces[f % 3 == 1 ? 2 : 1].push_back(f);
  whole.subMeshCount = 2;
  std::vector<MaxMesh> parts;
  whole.GetSubMeshes(parts);
  return FlatMesh::Copy("multi-material part", TriangleArraysOf(parts.at(1)));
}

// Values Draco cannot quantise: both roads merge them alike, and both refuse
// to encode them.
FlatMesh NonFinite(float bad) {
  FlatMesh m = WavyGrid(3, 2);
  m.name = "non-finite value " + std::to_string(bad);
  m.vertices[4] = bad;
  m.normals[2] = bad;
  m.uvs[1] = bad;
  return m;
}

std::string Bytes(const draco::EncoderBuffer& b) { return std::string(b.data(), b.size()); }

void ExpectSameMesh(const draco::Mesh& ours, const draco::Mesh& library) {
  ASSERT_EQ(ours.num_points(), library.num_points());
  ASSERT_EQ(ours.num_faces(), library.num_faces());
  for (draco::FaceIndex f(0); f < ours.num_faces(); ++f)
    ASSERT_EQ(ours.face(f), library.face(f)) << "face " << f.value();
  ASSERT_EQ(ours.num_attributes(), library.num_attributes());
  for (int a = 0; a < ours.num_attributes(); ++a) {
    const draco::PointAttribute& x = *ours.attribute(a);
    const draco::PointAttribute& y = *library.attribute(a);
    ASSERT_EQ(x.size(), y.size()) << "attribute " << a;
    for (draco::AttributeValueIndex v(0); v < x.size(); ++v)
      ASSERT_EQ(std::memcmp(x.GetAddress(v), y.GetAddress(v), x.byte_stride()), 0)
          << "attribute " << a << " value " << v.value();
    for (draco::PointIndex p(0); p < ours.num_points(); ++p)
      ASSERT_EQ(x.mapped_index(p), y.mapped_index(p))
          << "attribute " << a << " point " << p.value();
  }
}

TEST(DracoDedupTest, SameMeshAndSameBytesAsTheLibrary) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<FlatMesh> meshes = {
      OneTriangle(),       WavyGrid(9, 7),   FlatGrid(8),           TextureSeams(10),
      SharpCube(),         RepeatedValues(), DegenerateTriangles(), RandomPools(5000),
      Fan(64),             CollapsedToOnePoint(12),
      MultiMaterialPart(), NonFinite(nan),   NonFinite(inf),        NonFinite(-inf),
      // Large enough that the merge's arrays and its grown corner table
      // are mapped on their own rather than taken from calloc.
      WavyGrid(200, 150)};
  for (const FlatMesh& m : meshes) {
    SCOPED_TRACE(m.name);
    const auto ours = BuildDeduplicatedMesh(m.View());
    ASSERT_TRUE(ours);
    const auto library = scenetest::LibraryDeduplicatedMesh(m.View());
    ExpectSameMesh(*ours, *library);

    draco::EncoderBuffer direct, reference;
    const bool encoded = EncodeTrianglesToDraco(m.View(), direct);
    EXPECT_EQ(encoded, scenetest::EncodeByLibrary(m.View(), reference));
    EXPECT_EQ(Bytes(direct), Bytes(reference));
  }
}

TEST(DracoDedupTest, MeshesThatMergeKeepFewerPoints) {
  // Guards the table against a case list that never merges anything.
  const struct {
    FlatMesh mesh;
    uint32_t points;
  } cases[] = {{FlatGrid(4), 25}, {SharpCube(), 24}, {OneTriangle(), 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    EXPECT_EQ(BuildDeduplicatedMesh(c.mesh.View())->num_points(), c.points);
  }
}

TEST(DracoDedupTest, IndexOutsideItsArrayEncodesNothing) {
  const struct {
    const char* what;
    int corner;
    std::vector<int> FlatMesh::*indices;
    int value;
  } cases[] = {
      {"vertex index past the end", 1, &FlatMesh::vertexIndices, 3},
      {"negative normal index", 2, &FlatMesh::normalIndices, -1},
      {"texture index past the end", 0, &FlatMesh::uvIndices, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlatMesh m = OneTriangle();
    (m.*c.indices)[c.corner] = c.value;
    EXPECT_FALSE(BuildDeduplicatedMesh(m.View()));
    draco::EncoderBuffer out;
    EXPECT_FALSE(EncodeTrianglesToDraco(m.View(), out));
    EXPECT_EQ(out.size(), 0u);
  }
}

}  // namespace
