// Draco bytes of flat triangle arrays, read back with Draco's own decoder.
#include <draco/compression/decode.h>
#include <draco/mesh/mesh.h>
#include <draco/metadata/geometry_metadata.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "draco/draco_mesh_encoder.h"
#include "draco/draco_value_check.h"
#include "flat_mesh.h"

using namespace ostrivel;

namespace {

using scenetest::FlatMesh;

// A grid of quads in the x-y plane, two triangles each, sharing vertices.
FlatMesh Grid(int cells) {
  // Vertex (x, y) sits at index y * side + x, and its texture vertex has the same index, so one
  // index array serves both; normals get one entry per triangle instead.
  FlatMesh m;
  // side counts vertices per row: Grid(4) gives 5 × 5 = 25 vertices and 4 × 4 × 2 = 32 triangles.
  const int side = cells + 1;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // x runs from -3 in steps of 1.25, so Grid(12) spans -3 .. 12, the 15 used as the
      // quantisation range further down; y spans only 7 .. 13 and z at most 14.4.
      m.vertices.insert(m.vertices.end(), {x * 1.25f - 3.0f, y * 0.5f + 7.0f, 0.1f * x * y});
      m.uvs.insert(m.uvs.end(), {x / float(cells), y / float(cells)});
    }
  }
  int face = 0;
  for (int y = 0; y < cells; ++y) {
    for (int x = 0; x < cells; ++x) {
      // a is the cell's lower-left vertex, b lower-right, c upper-left, d upper-right; the cell
      // splits along the a-d diagonal.
      const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      for (const auto& tri : {std::array{a, b, d}, std::array{a, d, c}}) {
        for (int corner : tri) {
          m.vertexIndices.push_back(corner);
          m.uvIndices.push_back(corner);
          // Each triangle points at its own normal slot, though every slot holds the same (0, 0,
          // 1), so equal normals sit at different indices.
          m.normalIndices.push_back(face);
        }
        m.normals.insert(m.normals.end(), {0.0f, 0.0f, 1.0f});
        ++face;
      }
    }
  }
  return m;
}

// Records a non-fatal failure with Draco's message and returns null, so callers still need
// ASSERT_TRUE on the result before using it.
std::unique_ptr<draco::Mesh> Decode(const draco::EncoderBuffer& buffer) {
  draco::DecoderBuffer in;
  in.Init(buffer.data(), buffer.size());
  draco::Decoder decoder;
  auto result = decoder.DecodeMeshFromBuffer(&in);
  if (!result.ok()) {
    ADD_FAILURE() << result.status().error_msg();
    return nullptr;
  }
  return std::move(result).value();
}

// Reads the value that attribute att maps to point p; the zero-initialised array leaves unused
// components at 0.
std::array<float, 3> Value3(const draco::PointAttribute& att, draco::PointIndex p) {
  std::array<float, 3> v{};
  att.GetMappedValue(p, v.data());
  return v;
}

TEST(DracoEncodeTest, SingleTriangleDecodesWithItsAttributesAndMetadata) {
  FlatMesh m;
  m.vertices = {0, 0, 0, 1, 0, 0, 0, 2, 0};
  m.normals = {0, 0, 1};
  m.uvs = {0, 0, 1, 0, 0, 1};
  m.vertexIndices = {0, 1, 2};
  m.normalIndices = {0, 0, 0};
  m.uvIndices = {0, 1, 2};
  draco::EncoderBuffer buffer;
  // The boolean result is not checked here; a non-empty buffer stands in as the success check.
  EncodeTrianglesToDraco(m.View(), buffer);
  ASSERT_GT(buffer.size(), 0u);

  auto mesh = Decode(buffer);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->num_faces(), 1u);
  // Expected order: position, normal, texture coordinate, then a one-byte generic attribute that
  // carries the sub-object metadata.
  ASSERT_EQ(mesh->num_attributes(), 4);
  EXPECT_EQ(mesh->attribute(0)->attribute_type(), draco::GeometryAttribute::POSITION);
  EXPECT_EQ(mesh->attribute(1)->attribute_type(), draco::GeometryAttribute::NORMAL);
  EXPECT_EQ(mesh->attribute(2)->attribute_type(), draco::GeometryAttribute::TEX_COORD);
  EXPECT_EQ(mesh->attribute(3)->attribute_type(), draco::GeometryAttribute::GENERIC);
  EXPECT_EQ(mesh->attribute(3)->data_type(), draco::DT_UINT8);
  EXPECT_EQ(mesh->attribute(3)->num_components(), 1);

  const draco::GeometryMetadata* metadata = mesh->GetMetadata();
  ASSERT_NE(metadata, nullptr);
  // Only the generic attribute carries metadata, exactly two entries, while the position attribute
  // has none.
  const draco::AttributeMetadata* sub = mesh->GetAttributeMetadataByAttributeId(3);
  ASSERT_NE(sub, nullptr);
  std::string name;
  ASSERT_TRUE(sub->GetEntryString("name", &name));
  EXPECT_EQ(name, "sub_obj");
  int32_t component = -1;
  ASSERT_TRUE(sub->GetEntryInt("ostrivel_mesh_component0", &component));
  EXPECT_EQ(component, 0);
  EXPECT_EQ(sub->num_entries(), 2);
  EXPECT_EQ(mesh->GetAttributeMetadataByAttributeId(0), nullptr);

  // Each decoded corner is one of the source triangle's corners.
  const auto& face = mesh->face(draco::FaceIndex(0));
  std::vector<std::array<float, 3>> corners;
  for (int c = 0; c < 3; ++c) corners.push_back(Value3(*mesh->attribute(0), face[c]));
  // The decoder may rotate the face's corners, so both lists are compared in sorted order; {0,0,0}
  // < {0,2,0} < {1,0,0} lexicographically.
  std::sort(corners.begin(), corners.end());
  const std::vector<std::array<float, 3>> expected = {{0, 0, 0}, {0, 2, 0}, {1, 0, 0}};
  for (size_t i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(corners[i][k], expected[i][k], 1e-4);
}

TEST(DracoEncodeTest, GridTrianglesComeBackWithinQuantisationError) {
  const FlatMesh m = Grid(12);
  draco::EncoderBuffer buffer;
  EncodeTrianglesToDraco(m.View(), buffer);
  auto mesh = Decode(buffer);
  ASSERT_TRUE(mesh);
  const size_t triangles = m.vertexIndices.size() / 3;
  ASSERT_EQ(mesh->num_faces(), triangles);

  // 16 bits over the position range: the step is range / 65535.
  const float range = 15.0f;  // the widest extent (x: -3 .. 12)
  // 15 / 65535 ≈ 0.00023, one quantisation step on the widest axis, applied to every axis.
  const float tolerance = range / 65535.0f;
  // Faces may be reordered and rotated: match each decoded triangle by its
  // centroid against the source triangles' centroids.
  auto centroid = [](const std::array<std::array<float, 3>, 3>& t) {
    std::array<float, 3> c{};
    for (const auto& p : t)
      for (int k = 0; k < 3; ++k) c[k] += p[k] / 3;
    return c;
  };
  std::vector<std::array<float, 3>> sourceCentroids;
  for (size_t t = 0; t < triangles; ++t) {
    std::array<std::array<float, 3>, 3> tri;
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) tri[c][k] = m.vertices[3 * m.vertexIndices[3 * t + c] + k];
    sourceCentroids.push_back(centroid(tri));
  }
  // A source triangle can be claimed only once, so two decoded faces cannot both match the same
  // one.
  std::vector<bool> matched(triangles, false);
  const draco::PointAttribute& positions = *mesh->GetNamedAttribute(draco::GeometryAttribute::POSITION);
  for (draco::FaceIndex f(0); f < mesh->num_faces(); ++f) {
    std::array<std::array<float, 3>, 3> tri;
    for (int c = 0; c < 3; ++c) tri[c] = Value3(positions, mesh->face(f)[c]);
    const auto got = centroid(tri);
    bool found = false;
    // The first unclaimed source centroid within tolerance on all three axes is taken; the two
    // triangles of a cell have distinct centroids.
    for (size_t t = 0; t < triangles && !found; ++t) {
      if (matched[t]) continue;
      bool close = true;
      for (int k = 0; k < 3; ++k) close = close && std::fabs(got[k] - sourceCentroids[t][k]) <= tolerance;
      if (close) matched[t] = found = true;
    }
    EXPECT_TRUE(found) << "decoded face " << f.value() << " matches no source triangle";
  }
}

TEST(DracoEncodeTest, EqualGeometryGivesEqualBytes) {
  const FlatMesh m = Grid(5);
  draco::EncoderBuffer a, b;
  EncodeTrianglesToDraco(m.View(), a);
  EncodeTrianglesToDraco(m.View(), b);
  ASSERT_GT(a.size(), 0u);
  // Encoding is deterministic: two calls on the same arrays must give identical bytes.
  EXPECT_EQ(std::string(a.data(), a.size()), std::string(b.data(), b.size()));
}

// What Draco cannot take must come back as a failure with no bytes, never as a
// crash or as bytes that do not decode; what it can take must still decode.
TEST(DracoEncodeTest, ArraysDracoCannotEncodeFailWithoutBytes) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  // firstKept is a corner offset: 0 collapses every triangle, 3 leaves triangle 0 (corners 0..2)
  // intact and collapses the rest.
  auto degenerate = [](FlatMesh& m, size_t firstKept) {
    // Corners 0 and 1 of each triangle become the same point in every attribute.
    for (size_t t = firstKept; t < m.vertexIndices.size(); t += 3) {
      m.vertexIndices[t + 1] = m.vertexIndices[t];
      m.uvIndices[t + 1] = m.uvIndices[t];
      m.normalIndices[t + 1] = m.normalIndices[t];
    }
  };
  // Spreading -max to +max makes the range 2 × max, which overflows a float to infinity, so
  // quantisation fails; max with max / 2 stays finite and encodes.
  const struct {
    const char* what;
    std::function<void(FlatMesh&)> change;
    bool encodes;
  } cases[] = {
      {"NaN position", [&](FlatMesh& m) { m.vertices[4] = kNaN; }, false},
      {"infinite position", [&](FlatMesh& m) { m.vertices[0] = -kInf; }, false},
      {"NaN texture coordinate", [&](FlatMesh& m) { m.uvs[3] = kNaN; }, false},
      {"infinite normal", [&](FlatMesh& m) { m.normals[2] = kInf; }, false},
      {"positions spread past the float range",
       [&](FlatMesh& m) { m.vertices[0] = -kMax, m.vertices[3] = kMax; }, false},
      {"texture coordinates spread past the float range",
       [&](FlatMesh& m) { m.uvs[0] = -kMax, m.uvs[2] = kMax; }, false},
      {"all triangles degenerate", [&](FlatMesh& m) { degenerate(m, 0); }, false},
      {"one triangle left whole", [&](FlatMesh& m) { degenerate(m, 3); }, true},
      {"largest positions within range",
       [&](FlatMesh& m) { m.vertices[0] = kMax, m.vertices[3] = kMax / 2; }, true},
  };
  // Each case changes a fresh Grid(4), so no change carries over to the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlatMesh m = Grid(4);
    c.change(m);
    draco::EncoderBuffer buffer;
    const bool encoded = EncodeTrianglesToDraco(m.View(), buffer);
    EXPECT_EQ(encoded, c.encodes);
    if (c.encodes) {
      EXPECT_TRUE(Decode(buffer));
    } else {
      // A refused mesh must leave the buffer empty, not partly written.
      EXPECT_EQ(buffer.size(), 0u);
    }
  }
}

// The value test on its own: each component's spread is its own, and a last
// tuple cut short is tested too, its values taking the components in order.
TEST(DracoEncodeTest, ValueTestKeepsComponentsApartAndReadsTheLastPartialTuple) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  // Values are read as tuples of components; the spread is measured per component, so -max in one
  // component and +max in another is fine.
  const struct {
    const char* what;
    std::vector<float> values;
    int components;
    bool canQuantize;
  } cases[] = {
      {"no values", {}, 3, true},
      {"largest and smallest in different components", {-kMax, kMax, 0, -kMax, kMax, 1}, 3, true},
      {"the same spread within one component", {-kMax, 0, 0, kMax, 0, 0}, 3, false},
      {"NaN in the last whole tuple", {1, 2, 3, 4, 5, kNaN}, 3, false},
      {"NaN in a partial last tuple", {1, 2, 3, 4, kNaN}, 3, false},
      {"infinity in a partial last tuple", {1, 2, 3, 4, 5, kInf}, 4, false},
      {"partial last tuple spreads its first component", {-kMax, 0, kMax}, 2, false},
      {"partial last tuple within range", {-kMax, 0, 1}, 2, true},
      {"one component", {1, -2, 3, kMax}, 1, true},
      {"four components", {1, 2, 3, 4, -kInf, 2, 3, 4}, 4, false},
      {"no components", {1}, 0, false},
      {"five components", {1, 2, 3, 4, 5}, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DracoCanQuantize(c.values.data(), c.values.size(), c.components), c.canQuantize);
  }
  // A null array with a non-zero count is refused rather than read.
  EXPECT_FALSE(DracoCanQuantize(nullptr, 3, 3));
}

}  // namespace
