#include "deduplicated_draco_mesh.h"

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
  FirstOccurrenceTable table(count / 4);
  uint32_t next = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key[N];
    std::memcpy(key, source + N * i, sizeof key);
    const uint32_t number = table.Offer(HashWords(key), next, [&](uint32_t k) {
      return std::memcmp(merged.values.data() + N * k, key, sizeof key) == 0;
    });
    if (number == next) {
      merged.values.insert(merged.values.end(), source + N * i, source + N * (i + 1));
      ++next;
    }
    merged.numberOf[i] = number;
  }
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

struct Point {
  uint32_t position, normal, uv;
};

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
  // corner order.
  std::vector<Point> points;
  points.reserve(positions.values.size() / 3);
  std::vector<uint32_t> pointOfCorner(corners);
  FirstOccurrenceTable table(positions.values.size() / 3);
  uint32_t next = 0;
  for (uint64_t i = 0; i < corners; ++i) {
    const int v = source.vertexIndices[i], n = source.normalIndices[i], u = source.uvIndices[i];
    if (!InRange(v, positions) || !InRange(n, normals) || !InRange(u, uvs)) return nullptr;
    const uint32_t key[3] = {positions.numberOf[v], normals.numberOf[n], uvs.numberOf[u]};
    const uint32_t number = table.Offer(HashWords(key), next, [&](uint32_t k) {
      const Point& p = points[k];
      return p.position == key[0] && p.normal == key[1] && p.uv == key[2];
    });
    if (number == next) {
      points.push_back({key[0], key[1], key[2]});
      ++next;
    }
    pointOfCorner[i] = number;
  }

  auto mesh = std::make_unique<draco::Mesh>();
  mesh->SetNumFaces(triangles);
  mesh->set_num_points(static_cast<uint32_t>(points.size()));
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
  for (uint32_t p = 0; p < points.size(); ++p) {
    const draco::PointIndex point(p);
    positionAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(points[p].position));
    normalAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(points[p].normal));
    uvAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(points[p].uv));
    subObjectAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(0));
  }
  for (uint32_t f = 0; f < triangles; ++f) {
    const uint32_t* c = &pointOfCorner[3 * size_t{f}];
    mesh->SetFace(draco::FaceIndex(f),
                  {draco::PointIndex(c[0]), draco::PointIndex(c[1]), draco::PointIndex(c[2])});
  }
  return mesh;
}
