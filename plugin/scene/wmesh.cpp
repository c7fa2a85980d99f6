/*
 * Turns a MaxMesh into WMesh records. FillWMeshText compresses six arrays into ZIPC texts and
 * appends a size and timing report to the mesh's timing text. EncodeDraco copies counts, bounds
 * and source pointers, then Draco-encodes. SetHash hashes the encoded bytes together with a text,
 * and ComputeBounds scans the indexed vertices. MakeWMesh and MakeHashedWMesh run these steps and
 * register the record before returning it. ComputeBounds reads the pointers that EncodeDraco kept,
 * so the MaxMesh arrays must still be alive when it runs.
 */
#include "wmesh.h"

#include <chrono>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>

#include "draco_mesh_encoder.h"
#include "max_mesh.h"
#include "md5_hex.h"
#include "returned_memory_registry.h"
#include "thread_pool.h"
#include "timing_text.h"
#include "zipc_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Divides by 1024 once for kb and twice for mb, printing six decimals. For example, 2048 bytes
// prints "2.000000kb(0.001953mb)". The last line of a group gets an extra blank line.
void WriteSizeLine(std::ostream& out, std::string_view label, float bytes, bool lastOfGroup) {
  const float kilobytes = bytes * (1.0f / 1024.0f);
  const float megabytes = bytes * (1.0f / 1024.0f) * (1.0f / 1024.0f);
  out << label << std::fixed << std::setprecision(6) << kilobytes << "kb(" << megabytes
      << (lastOfGroup ? "mb)\n\n" : "mb)\n");
}

// Counts every float and int as 4 bytes. The result is a float, so very large sizes are
// approximate.
float Bytes(uint64_t elements) { return static_cast<float>(4 * elements); }

}  // namespace

// Uses the pool when the native total reaches 1048576 bytes. For example, 262144 vertex floats
// alone are enough.
bool CompressesOnPool(const WMeshStats& stats) { return !(stats.nativeTotal < 1048576.0f); }

void FillWMeshText(WMesh& record, const MaxMesh& mesh, WMeshStats& stats) {
  const Clock::time_point t0 = Clock::now();
  // Resets the stats so that no values from an earlier call remain.
  stats = WMeshStats{};
  stats.nativeVertices = Bytes(mesh.vertexFloatCount);
  stats.nativeNormals = Bytes(mesh.normalFloatCount);
  stats.nativeUvs = Bytes(mesh.uvFloatCount);
  // All three index arrays are sized from the same indexCount.
  stats.nativeVertexIndices = Bytes(mesh.indexCount);
  stats.nativeNormalIndices = Bytes(mesh.indexCount);
  stats.nativeUvIndices = Bytes(mesh.indexCount);
  stats.nativeTotal = stats.nativeVertices + stats.nativeNormals + stats.nativeUvs +
                      stats.nativeVertexIndices + stats.nativeNormalIndices +
                      stats.nativeUvIndices;

  auto vertices = [&] { FloatArrayToZipc(mesh.vertices.get(), mesh.vertexFloatCount, record.vertices); };
  auto normals = [&] { FloatArrayToZipc(mesh.normals.get(), mesh.normalFloatCount, record.normals); };
  auto uvs = [&] { FloatArrayToZipc(mesh.uvs.get(), mesh.uvFloatCount, record.uvs); };
  auto vertexIndices = [&] {
    IntArrayToZipc(mesh.vertexIndices.get(), mesh.indexCount, record.vertexIndices);
  };
  auto uvIndices = [&] { IntArrayToZipc(mesh.uvIndices.get(), mesh.indexCount, record.uvIndices); };
  auto normalIndices = [&] {
    IntArrayToZipc(mesh.normalIndices.get(), mesh.indexCount, record.normalIndices);
  };

  // Small meshes are compressed one after another on the calling thread.
  if (!CompressesOnPool(stats)) {
    vertices();
    normals();
    uvs();
    vertexIndices();
    uvIndices();
    normalIndices();
  } else {
    // Each task writes its own text and reads its own array.
    ThreadPool pool(ThreadPool::OnePerHardwareThread());
    pool.Enqueue(vertices);
    pool.Enqueue(normals);
    pool.Enqueue(uvs);
    pool.Enqueue(vertexIndices);
    pool.Enqueue(uvIndices);
    pool.Enqueue(normalIndices);
    pool.Enqueue([] {});
  }
  record.materialId = mesh.materialId;
  // Taken after compression, so the reported time covers compression but not building the report.
  const Clock::time_point t1 = Clock::now();

  // These are character counts of the ZIPC texts, which the report prints as bytes.
  stats.textVertices = static_cast<float>(record.vertices.size());
  stats.textNormals = static_cast<float>(record.normals.size());
  stats.textUvs = static_cast<float>(record.uvs.size());
  stats.textVertexIndices = static_cast<float>(record.vertexIndices.size());
  stats.textNormalIndices = static_cast<float>(record.normalIndices.size());
  stats.textUvIndices = static_cast<float>(record.uvIndices.size());
  stats.textTotal = stats.textVertices + stats.textNormals + stats.textUvs +
                    stats.textVertexIndices + stats.textNormalIndices + stats.textUvIndices;

  std::ostringstream report;
  report << "Time to Compressed:        " << std::fixed << std::setprecision(6)
         << ostrivel::ElapsedSeconds(t0, t1) << " s.\n\n";
  WriteSizeLine(report, "ntv mesh:                  ", stats.nativeTotal, false);
  WriteSizeLine(report, "ntv mesh vertices:         ", stats.nativeVertices, false);
  WriteSizeLine(report, "ntv mesh normals:          ", stats.nativeNormals, false);
  WriteSizeLine(report, "ntv mesh uvs:              ", stats.nativeUvs, false);
  WriteSizeLine(report, "ntv mesh vertex indices:   ", stats.nativeVertexIndices, false);
  WriteSizeLine(report, "ntv mesh normal indices:   ", stats.nativeNormalIndices, false);
  WriteSizeLine(report, "ntv mesh uv indices:       ", stats.nativeUvIndices, true);
  WriteSizeLine(report, "WMesh:                     ", stats.textTotal, false);
  WriteSizeLine(report, "WMesh vertices:            ", stats.textVertices, false);
  WriteSizeLine(report, "WMesh normals:             ", stats.textNormals, false);
  WriteSizeLine(report, "WMesh uvs:                 ", stats.textUvs, false);
  WriteSizeLine(report, "WMesh vertex indices:      ", stats.textVertexIndices, false);
  WriteSizeLine(report, "WMesh normal indices:      ", stats.textNormalIndices, false);
  WriteSizeLine(report, "WMesh uv indices:          ", stats.textUvIndices, true);
  // Places the mesh's own timing text first, followed by this report.
  record.timingLog = mesh.timingText + report.str();
}

// Counts, bounds and source pointers are copied before the check, so a mesh that is not encoded
// still carries them. When any count or array is missing, the method returns with encodeFailed
// untouched and nothing encoded.
void WMesh::EncodeDraco(const MaxMesh& mesh) {
  materialId = mesh.materialId;
  vertexFloatCount = mesh.vertexFloatCount;
  normalFloatCount = mesh.normalFloatCount;
  uvFloatCount = mesh.uvFloatCount;
  triangleCount = mesh.indexCount / 3;
  bounds = mesh.bounds;
  sourceVertices = mesh.vertices.get();
  sourceVertexIndices = mesh.vertexIndices.get();
  if (!vertexFloatCount || !normalFloatCount || !uvFloatCount || !triangleCount ||
      !mesh.vertices || !mesh.vertexIndices || !mesh.normals || !mesh.uvs) {
    return;
  }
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
  encodeFailed = true;  // stays set if the encoder throws
  encodeFailed = !EncodeTrianglesToDraco(arrays, encoded);
}

// Hashes the encoded bytes followed by the text. The same encoding under two different texts
// therefore gets two different hashes.
void WMesh::SetHash(std::string text) {
  std::string bytes(encoded.data(), encoded.size());
  bytes += text;
  hash = Md5Hex(bytes);
}

// Low starts at the largest float and high at its negative, so the first vertex replaces both.
// With no triangles, the bounds stay inverted. Only vertices reached through the index array are
// counted.
void WMesh::ComputeBounds() {
  constexpr float kLargest = std::numeric_limits<float>::max();
  Point3 low(kLargest, kLargest, kLargest);
  Point3 high(-kLargest, -kLargest, -kLargest);
  const uint64_t corners = 3 * triangleCount;
  for (uint64_t i = 0; triangleCount && i < corners; ++i) {
    // The index is widened to 64 bits before it is multiplied by 3.
    const float* p = sourceVertices + 3 * static_cast<int64_t>(sourceVertexIndices[i]);
    for (int k = 0; k < 3; ++k) {
      if (p[k] < low[k]) low[k] = p[k];
      if (p[k] > high[k]) high[k] = p[k];
    }
  }
  bounds.pmin = low;
  bounds.pmax = high;
}

// Prints fixed notation with four decimals, so an x of 1.5 appears as 1.5000.
std::string BoundsToJson(const Box3& box) {
  std::ostringstream json;
  json << std::fixed << std::setprecision(4);
  json << "{\"min\":{\"x\":" << box.pmin.x << ",\"y\":" << box.pmin.y << ",\"z\":" << box.pmin.z
       << "},";
  json << "\"max\":{\"x\":" << box.pmax.x << ",\"y\":" << box.pmax.y << ",\"z\":" << box.pmax.z
       << "}}";
  return json.str();
}

namespace {

// A std::exception thrown by fill is swallowed, and the record is still registered and returned.
// Its encoded bytes are dropped only if encodeFailed is still set, which EncodeDraco leaves set
// when the encoder throws.
template <class Fill>
WMesh* MakeRegisteredWMesh(ReturnedMemoryRegistry& registry, Fill&& fill) {
  auto record = std::make_unique<WMesh>();
  try {
    fill(*record);
  } catch (const std::exception&) {
    // The record keeps what was filled, but never the bytes of a cut-short encode.
    if (record->encodeFailed) record->encoded.Clear();
  }
  // If Add throws, the unique_ptr still owns the record and frees it.
  registry.Add(record.get());
  return record.release();
}

}  // namespace

WMesh* MakeWMesh(ReturnedMemoryRegistry& registry, const MaxMesh& mesh) {
  return MakeRegisteredWMesh(registry, [&](WMesh& record) { record.EncodeDraco(mesh); });
}

WMesh* MakeHashedWMesh(ReturnedMemoryRegistry& registry, const MaxMesh& mesh,
                       const char* streamId) {
  return MakeRegisteredWMesh(registry, [&](WMesh& record) {
    record.EncodeDraco(mesh);
    record.SetHash(streamId);
    // Bounds are computed only when the mesh supplied empty ones, and only after hashing.
    if (record.bounds.IsEmpty()) record.ComputeBounds();
  });
}
