#include "deduplicated_draco_mesh.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "draco_mesh_attributes.h"
#include "first_occurrence_table.h"

namespace {

constexpr uint64_t kMaxCount = uint64_t{1} << 31;

// One attribute's values with bitwise-equal values merged, in order of first
// occurrence (as Draco compares them: -0 and +0 stay apart, NaNs merge only
// with the same bits), and the merged number of every original value.
struct MergedValues {
  std::vector<float> values;
  std::vector<uint32_t> numberOf;
};

template <size_t N>
MergedValues MergeEqualValues(const float* source, uint32_t count) {
  MergedValues merged;
  merged.numberOf.resize(count);
  merged.values.reserve(N * count);
  NumberKeys<N>(
      count, count / 4,
      [&](uint64_t i, uint32_t(&key)[N]) {
        std::memcpy(key, source + N * i, sizeof key);
        return true;
      },
      [&](uint32_t k) { return merged.values.data() + N * k; },
      [&](const uint32_t(&key)[N]) {
        const size_t at = merged.values.size();
        merged.values.resize(at + N);
        std::memcpy(merged.values.data() + at, key, sizeof key);
      },
      merged.numberOf.data());
  return merged;
}

// Without corners Draco merges nothing: the values stay as they are.
template <size_t N>
MergedValues Values(const float* source, uint64_t floatCount, bool merge) {
  const uint32_t count = static_cast<uint32_t>(floatCount / N);
  if (merge) return MergeEqualValues<N>(source, count);
  MergedValues kept;
  kept.values.assign(source, source + N * count);
  return kept;
}

bool InRange(int index, const MergedValues& merged) {
  return static_cast<uint32_t>(index) < merged.numberOf.size();
}

}  // namespace

std::unique_ptr<draco::Mesh> BuildDeduplicatedMesh(const TriangleArrays& source) {
  const uint64_t triangles = source.indexCount / 3;
  const uint64_t corners = 3 * triangles;
  if (corners >= kMaxCount || source.vertexFloatCount / 3 >= kMaxCount ||
      source.normalFloatCount / 3 >= kMaxCount || source.uvFloatCount / 2 >= kMaxCount) {
    return nullptr;
  }
  if ((source.vertexFloatCount && !source.vertices) ||
      (source.normalFloatCount && !source.normals) || (source.uvFloatCount && !source.uvs) ||
      (corners && (!source.vertexIndices || !source.normalIndices || !source.uvIndices))) {
    return nullptr;
  }

  const bool merge = corners > 0;
  const MergedValues positions = Values<3>(source.vertices, source.vertexFloatCount, merge);
  const MergedValues normals = Values<3>(source.normals, source.normalFloatCount, merge);
  const MergedValues uvs = Values<2>(source.uvs, source.uvFloatCount, merge);

  // Corners with the same three merged values are one point, numbered in
  // corner order; a point's values are its three words in `points`.
  std::vector<uint32_t> points;
  std::vector<uint32_t> pointOfCorner(corners);
  const size_t expected =
      std::max({positions.values.size() / 3, normals.values.size() / 3, uvs.values.size() / 2});
  points.reserve(3 * expected);
  const bool inRange = NumberKeys<3>(
      corners, expected,
      [&](uint64_t i, uint32_t(&key)[3]) {
        const int v = source.vertexIndices[i], n = source.normalIndices[i], u = source.uvIndices[i];
        if (!InRange(v, positions) || !InRange(n, normals) || !InRange(u, uvs)) return false;
        key[0] = positions.numberOf[v];
        key[1] = normals.numberOf[n];
        key[2] = uvs.numberOf[u];
        return true;
      },
      [&](uint32_t k) { return points.data() + 3 * size_t{k}; },
      [&](const uint32_t(&key)[3]) { points.insert(points.end(), key, key + 3); },
      pointOfCorner.data());
  if (!inRange) return nullptr;
  const uint32_t pointCount = static_cast<uint32_t>(points.size() / 3);

  auto mesh = std::make_unique<draco::Mesh>();
  mesh->SetNumFaces(triangles);
  mesh->set_num_points(pointCount);
  TriangleArrays merged;
  merged.vertices = positions.values.data();
  merged.vertexFloatCount = positions.values.size();
  merged.normals = normals.values.data();
  merged.normalFloatCount = normals.values.size();
  merged.uvs = uvs.values.data();
  merged.uvFloatCount = uvs.values.size();
  const MeshAttributeIds ids = AddMeshAttributes(*mesh, merged);

  draco::PointAttribute* positionAttribute = mesh->attribute(ids.positions);
  draco::PointAttribute* normalAttribute = mesh->attribute(ids.normals);
  draco::PointAttribute* uvAttribute = mesh->attribute(ids.uvs);
  draco::PointAttribute* subObjectAttribute = mesh->attribute(ids.subObject);
  for (uint32_t p = 0; p < pointCount; ++p) {
    const draco::PointIndex point(p);
    const uint32_t* values = &points[3 * size_t{p}];
    positionAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(values[0]));
    normalAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(values[1]));
    uvAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(values[2]));
    subObjectAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(0));
  }
  for (uint32_t f = 0; f < triangles; ++f) {
    const uint32_t* c = &pointOfCorner[3 * size_t{f}];
    mesh->SetFace(draco::FaceIndex(f),
                  {draco::PointIndex(c[0]), draco::PointIndex(c[1]), draco::PointIndex(c[2])});
  }
  return mesh;
}
