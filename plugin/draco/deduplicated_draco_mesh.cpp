#include "draco/deduplicated_draco_mesh.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "draco/draco_mesh_attributes.h"
#include "draco/first_occurrence_table.h"
#include "draco/large_array.h"

namespace ostrivel {
namespace {

constexpr uint64_t kMaxCount = uint64_t{1} << 31;

// One attribute's values with bitwise-equal values merged, in order of first
// occurrence (as Draco compares them: -0 and +0 stay apart, NaNs merge only
// with the same bits), and the merged number of every original value.
template <size_t N>
struct MergedValues {
  LargeArray<float> merged;
  uint64_t count = 0;           // merged values
  const float* values = nullptr;  // N floats each: `merged`, or the source where nothing merged
  LargeArray<uint32_t> numberOf;  // one per source value
};

template <size_t N>
MergedValues<N> MergeEqualValues(const float* source, uint32_t count) {
  MergedValues<N> result;
  result.numberOf = LargeArray<uint32_t>(count);
  result.merged = LargeArray<float>(N * size_t{count});
  float* merged = result.merged.get();
  // Until a value repeats, merged value k is source value k: the source serves
  // as the merged array, which is written only from the first new value after
  // a repeat on (often never: extraction has merged most values already).
  bool copied = false;
  // Sized for all values distinct: growing would place every slot again, and
  // slots never reached are never faulted in.
  NumberKeys<N>(
      count, count,
      [&](uint64_t i, uint32_t(&key)[N]) {
        std::memcpy(key, source + N * i, sizeof key);
        return true;
      },
      [&](uint32_t k) { return (copied ? merged : source) + N * k; },
      [&](uint64_t i, const uint32_t(&key)[N]) {
        if (!copied && i != result.count) {
          std::memcpy(merged, source, sizeof(float) * N * result.count);
          copied = true;
        }
        if (copied) std::memcpy(merged + N * result.count, key, sizeof key);
        ++result.count;
      },
      result.numberOf.get());
  result.values = copied ? merged : source;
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

// Corners with the same three merged values are one point, numbered in corner
// order of first occurrence; point p's values are words 3p to 3p + 2 of
// `points`.
struct CornerPoints {
  LargeArray<uint32_t> points;
  LargeArray<uint32_t> pointOfCorner;
  uint32_t count = 0;
};

// The points of each position, newest first, are chained through `next`: a
// corner is compared with the few points of its own position, made lately and
// lying close in memory, where a table of all points would be probed at
// random. A position that gathers more than kChainLimit points (an apex, a
// mesh collapsed to a point) moves them into a hash table instead, so that no
// corner walks a long chain.
constexpr uint32_t kChainLimit = 16;
constexpr uint32_t kInTable = uint32_t{1} << 31;  // in `head`: the position's points are in the table

// False when an index lies outside its array.
bool NumberCornerPoints(const TriangleArrays& source, uint64_t corners,
                        const MergedValues<3>& positions, const MergedValues<3>& normals,
                        const MergedValues<2>& uvs, CornerPoints& out) {
  out.points = LargeArray<uint32_t>(3 * corners);
  out.pointOfCorner = LargeArray<uint32_t>(corners);
  LargeArray<uint32_t> head(positions.count);  // newest point of a position + 1; 0: none yet
  LargeArray<uint32_t> next(corners);          // the point made before it at its position + 1
  std::optional<FirstOccurrenceTable> table;
  uint32_t* const points = out.points.get();
  const auto stored = [&](uint32_t p) { return points + 3 * size_t{p}; };
  const auto hash = [&](uint32_t p) {
    uint32_t key[3];
    std::memcpy(key, stored(p), sizeof key);
    return HashWords(key);
  };
  for (uint64_t i = 0; i < corners; ++i) {
    const int v = source.vertexIndices[i], n = source.normalIndices[i], u = source.uvIndices[i];
    if (!InRange(v, positions) || !InRange(n, normals) || !InRange(u, uvs)) return false;
    const uint32_t key[3] = {positions.numberOf[v], normals.numberOf[n], uvs.numberOf[u]};
    const uint32_t fresh = out.count;
    uint32_t& first = head[key[0]];
    uint32_t number = fresh;
    uint32_t length = 0;
    if (first & kInTable) {
      number = table->Offer(HashWords(key), fresh, [&](uint32_t p) {
        return std::memcmp(stored(p), key, sizeof key) == 0;
      });
    } else {
      for (uint32_t p = first; p != 0; p = next[p - 1], ++length) {
        const uint32_t* values = stored(p - 1);
        if (values[1] == key[1] && values[2] == key[2]) {
          number = p - 1;
          break;
        }
      }
    }
    if (number == fresh) {
      std::memcpy(stored(fresh), key, sizeof key);
      ++out.count;
      if (!(first & kInTable)) {
        next[fresh] = first;
        first = fresh + 1;
        if (length + 1 > kChainLimit) {
          if (!table) table.emplace(size_t{4} * kChainLimit);
          for (uint32_t p = first; p != 0; p = next[p - 1])
            table->Offer(hash(p - 1), p - 1, [](uint32_t) { return false; });
          first = kInTable;
        }
      }
    }
    out.pointOfCorner[i] = number;
  }
  return true;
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

  CornerPoints points;
  if (!NumberCornerPoints(source, corners, positions, normals, uvs, points)) return nullptr;
  const uint32_t pointCount = points.count;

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
    const uint32_t* values = &points.points[3 * size_t{p}];
    positionAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(values[0]));
    normalAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(values[1]));
    uvAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(values[2]));
    subObjectAttribute->SetPointMapEntry(point, draco::AttributeValueIndex(0));
  }
  for (uint32_t f = 0; f < triangles; ++f) {
    const uint32_t* c = &points.pointOfCorner[3 * size_t{f}];
    mesh->SetFace(draco::FaceIndex(f),
                  {draco::PointIndex(c[0]), draco::PointIndex(c[1]), draco::PointIndex(c[2])});
  }
  return mesh;
}

}  // namespace ostrivel
