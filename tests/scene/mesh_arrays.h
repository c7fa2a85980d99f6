/*
 * Builds meshes whose arrays are filled from their indices, and checks that a WMesh record's six
 * texts carry those arrays. HandMesh allocates and fills three float arrays and three int arrays,
 * and sets the counts that both checks later read. ExpectTextsHoldTheArrays decodes each text with
 * DecodeZipc and compares the bytes with the array. ExpectTextsMatchTheReference compares each
 * text with ReferenceZipc of the same array. Both pair each record text with the mesh array and
 * count of the same name, so the counts must match the allocated lengths, as HandMesh sets them.
 */
#pragma once
// Hand-filled meshes and the check that a record's texts hold their arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"
#include "zipc_decode.h"

namespace scenetest {

// A mesh with arrays of the given lengths filled by hand (values follow the
// index so that every array is distinct).
inline ostrivel::MaxMesh HandMesh(uint64_t vertexFloats, uint64_t normalFloats, uint64_t uvFloats,
                                  uint64_t indices) {
  ostrivel::MaxMesh mesh;
  // Element i becomes i times scale, so with scale 0.5 the vertex array reads 0, 0.5, 1.0 and so
  // on; a count of zero gives an empty array.
  auto floats = [](uint64_t n, float scale) {
    auto a = std::make_unique<float[]>(n);
    for (uint64_t i = 0; i < n; ++i) a[i] = static_cast<float>(i) * scale;
    return a;
  };
  // Element i becomes i modulo mod, and the three moduli differ: at index 100 the vertex, normal
  // and uv index arrays hold 3, 11 and 17.
  auto ints = [](uint64_t n, int mod) {
    auto a = std::make_unique<int[]>(n);
    for (uint64_t i = 0; i < n; ++i) a[i] = static_cast<int>(i % mod);
    return a;
  };
  mesh.vertices = floats(vertexFloats, 0.5f);
  mesh.normals = floats(normalFloats, -0.25f);
  mesh.uvs = floats(uvFloats, 0.001f);
  mesh.vertexIndices = ints(indices, 97);
  mesh.normalIndices = ints(indices, 89);
  mesh.uvIndices = ints(indices, 83);
  // These are element counts, not byte counts; the checks below multiply them by 4.
  mesh.vertexFloatCount = vertexFloats;
  mesh.normalFloatCount = normalFloats;
  mesh.uvFloatCount = uvFloats;
  mesh.indexCount = indices;
  mesh.materialId = "7";
  mesh.timingText = "\nTiming of the hand-made mesh\n";
  return mesh;
}

// Requires the decoded raw size and byte length to be 4 bytes per element for any T, then compares
// those bytes with the array's memory.
template <class T>
inline void ExpectTextHolds(const std::string& text, const std::unique_ptr<T[]>& values,
                            uint64_t count) {
  const auto decoded = scenetest::DecodeZipc(text);
  // A failed ASSERT returns from this helper only, so a bad decode skips the size checks; the
  // message shows the error and the first 40 characters of the text.
  ASSERT_TRUE(decoded.ok) << decoded.error << ": " << text.substr(0, 40);
  ASSERT_EQ(decoded.rawSize, 4 * count);
  ASSERT_EQ(decoded.bytes.size(), 4 * count);
  // With zero elements only the two sizes are checked, and no memory is compared.
  if (count) {
    EXPECT_EQ(std::memcmp(decoded.bytes.data(), values.get(), 4 * count), 0);
  }
}

// A failed ASSERT inside one ExpectTextHolds call ends only that call, so the remaining arrays are
// still checked.
inline void ExpectTextsHoldTheArrays(const ostrivel::WMesh& record, const ostrivel::MaxMesh& mesh) {
  ExpectTextHolds(record.vertices, mesh.vertices, mesh.vertexFloatCount);
  ExpectTextHolds(record.normals, mesh.normals, mesh.normalFloatCount);
  ExpectTextHolds(record.uvs, mesh.uvs, mesh.uvFloatCount);
  ExpectTextHolds(record.vertexIndices, mesh.vertexIndices, mesh.indexCount);
  ExpectTextHolds(record.normalIndices, mesh.normalIndices, mesh.indexCount);
  ExpectTextHolds(record.uvIndices, mesh.uvIndices, mesh.indexCount);
}

// Each text equals the plain reference of its array, byte for byte.
inline void ExpectTextsMatchTheReference(const ostrivel::WMesh& record,
                                         const ostrivel::MaxMesh& mesh) {
  EXPECT_EQ(record.vertices, ReferenceZipc(mesh.vertices.get(), mesh.vertexFloatCount));
  EXPECT_EQ(record.normals, ReferenceZipc(mesh.normals.get(), mesh.normalFloatCount));
  EXPECT_EQ(record.uvs, ReferenceZipc(mesh.uvs.get(), mesh.uvFloatCount));
  EXPECT_EQ(record.vertexIndices, ReferenceZipc(mesh.vertexIndices.get(), mesh.indexCount));
  EXPECT_EQ(record.normalIndices, ReferenceZipc(mesh.normalIndices.get(), mesh.indexCount));
  EXPECT_EQ(record.uvIndices, ReferenceZipc(mesh.uvIndices.get(), mesh.indexCount));
}

}  // namespace scenetest
