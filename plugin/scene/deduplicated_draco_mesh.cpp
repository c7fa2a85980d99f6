#include "deduplicated_draco_mesh.h"

#include <algorithm>
#include <cstring>

#include "draco_mesh_attributes.h"
#include "first_occurrence_table.h"
#include "large_array.h"

namespace {

constexpr uint64_t kMaxCount = uint64_t{1} << 31;

// One attribute's values with bitwise-equal values merged, in order of first
// occurrence (as Draco compares them: -0 and +0 stay apart, NaNs merge only
// with the same bits), and the merged number of every original value.
template <size_t N>
struct MergedValues {
  LargeArray<float> merged;
  uint64_t count = 0;           // merged values
  const float* values = nullptr;  // N floats each: `merged`, or the source kept as it is
  LargeArray<uint32_t> numberOf;  // one per source value
};

template <size_t N>
MergedValues<N> MergeEqualValues(const float* source, uint32_t count) {
  MergedValues<N> result;
  result.numberOf = LargeArray<uint32_t>(count);
  result.merged = LargeArray<float>(N * size_t{count});
  float* merged = result.merged.get();
  // Sized for all values distinct: growing would place every slot again, and
  // slots never reached are never faulted in.
  NumberKeys<N>(
      count, count,
      [&](uint64_t i, uint32_t(&key)[N]) {
        std::memcpy(key, source + N * i, sizeof key);
        return true;
      },
      [&](uint32_t k) { return merged + N * k; },
      [&](const uint32_t(&key)[N]) { std::memcpy(merged + N * result.count++, key, sizeof key); },
      result.numberOf.get());
  result.values = merged;
  return result;
}

// Without corners Draco merges nothing: the values stay as they are.
template <size_t N>
MergedValues<N> Values(const float* source, uint64_t floatCount, bool merge) {
  const uint32_t count = static_cast<uint32_t>(floatCount / N);
  if (merge) return MergeEqualValues<N>(source, count);
  MergedValues<N> kept;
  kept.values = source;
  kept.count = count;
  return kept;
}

template <size_t N>
bool InRange(int index, const MergedValues<N>& merged) {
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
  const MergedValues<3> positions = Values<3>(source.vertices, source.vertexFloatCount, merge);
  const MergedValues<3> normals = Values<3>(source.normals, source.normalFloatCount, merge);
  const MergedValues<2> uvs = Values<2>(source.uvs, source.uvFloatCount, merge);

  // Corners with the same three merged values are one point, numbered in
  // corner order; a point's values are its three words in `points`, which
  // has room for one point per corner.
  LargeArray<uint32_t> points(3 * corners);
  LargeArray<uint32_t> pointOfCorner(corners);
  uint32_t pointCount = 0;
  const size_t expected = std::max({positions.count, normals.count, uvs.count});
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
      [&](uint32_t k) { return points.get() + 3 * size_t{k}; },
      [&](const uint32_t(&key)[3]) {
        std::memcpy(points.get() + 3 * size_t{pointCount++}, key, sizeof key);
      },
      pointOfCorner.get());
  if (!inRange) return nullptr;

  auto mesh = std::make_unique<draco::Mesh>();
  mesh->SetNumFaces(triangles);
  mesh->set_num_points(pointCount);
  TriangleArrays merged;
  merged.vertices = positions.values;
  merged.vertexFloatCount = 3 * positions.count;
  merged.normals = normals.values;
  merged.normalFloatCount = 3 * normals.count;
  merged.uvs = uvs.values;
  merged.uvFloatCount = 2 * uvs.count;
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
