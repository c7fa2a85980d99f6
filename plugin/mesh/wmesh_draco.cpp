// The 2023 build's Draco side of the WMesh record: counts, Draco bytes, hash
// and bounds.
#include "mesh/wmesh_draco.h"

#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>

#include "draco/draco_mesh_encoder.h"
#include "mesh/max_mesh.h"
#include "text/md5_hex.h"

namespace ostrivel {

// Counts and bounds are copied before the checks below, so even a mesh that is not encoded reports
// them. triangleCount rounds down, so 10 indices give 3 triangles.
void WMesh::EncodeDraco(const MaxMesh& mesh) {
  materialId = mesh.materialId;
  vertexFloatCount = mesh.vertexFloatCount;
  normalFloatCount = mesh.normalFloatCount;
  uvFloatCount = mesh.uvFloatCount;
  triangleCount = mesh.indexCount / 3;
  bounds = mesh.bounds;
  // On this early return `encoded` stays empty and `encodeFailed` keeps its value, which is false
  // on a fresh record.
  if (!vertexFloatCount || !normalFloatCount || !uvFloatCount || !triangleCount ||
      !mesh.vertices || !mesh.vertexIndices || !mesh.normals || !mesh.uvs) {
    return;
  }
  encodeFailed = true;  // stays set if the encoder throws
  encodeFailed = !EncodeTrianglesToDraco(TriangleArraysOf(mesh), encoded);
}

TriangleArrays TriangleArraysOf(const MaxMesh& mesh) {
  TriangleArrays arrays;
  arrays.vertices = mesh.vertices.get();
  arrays.vertexFloatCount = mesh.vertexFloatCount;
  arrays.normals = mesh.normals.get();
  arrays.normalFloatCount = mesh.normalFloatCount;
  arrays.uvs = mesh.uvs.get();
  arrays.uvFloatCount = mesh.uvFloatCount;
  arrays.vertexIndices = mesh.vertexIndices.get();
  arrays.normalIndices = mesh.normalIndices.get();
  arrays.uvIndices = mesh.uvIndices.get();
  arrays.indexCount = mesh.indexCount;
  return arrays;
}

// The hash covers the Draco bytes as they stand, so call it after EncodeDraco.
void WMesh::SetHash(std::string text) {
  hash = Md5Hex(std::string_view(encoded.data(), encoded.size()), text);
}

void WMesh::ComputeBounds(const MaxMesh& mesh) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  Point3 low(kLargest, kLargest, kLargest);
  Point3 high(-kLargest, -kLargest, -kLargest);
  // There are three corners per triangle, and each corner is one vertex index.
  const uint64_t corners = 3 * triangleCount;
  // With no triangles, the box stays inverted, with low at +max and high at -max.
  for (uint64_t i = 0; triangleCount && i < corners; ++i) {
    // The index is widened to 64 bits before it is multiplied by 3, giving the offset of that
    // vertex's x within the float array.
    const float* p = mesh.vertices.get() + 3 * static_cast<int64_t>(mesh.vertexIndices[i]);
    for (int k = 0; k < 3; ++k) {
      if (p[k] < low[k]) low[k] = p[k];
      if (p[k] > high[k]) high[k] = p[k];
    }
  }
  bounds.pmin = low;
  bounds.pmax = high;
}

std::string BoundsToJson(const Box3& box) {
  std::ostringstream json;
  // std::fixed with precision 4 prints 1.5 as 1.5000 and -2 as -2.0000.
  json << std::fixed << std::setprecision(4);
  json << "{\"min\":{\"x\":" << box.pmin.x << ",\"y\":" << box.pmin.y << ",\"z\":" << box.pmin.z
       << "},";
  json << "\"max\":{\"x\":" << box.pmax.x << ",\"y\":" << box.pmax.y << ",\"z\":" << box.pmax.z
       << "}}";
  return json.str();
}

}  // namespace ostrivel
