#pragma once
// The record kept for every (sub-)mesh handed to the scripting side: either
// six compressed array texts (FillWMeshText) or, in the 2023 build, counts,
// bounds, Draco bytes and their hash (EncodeDraco, SetHash, ComputeBounds in
// wmesh_draco.cpp). The 2024 record holds the eight texts only.
#include <cstdint>
#include <string>

#include "maxsdk.h"

// The 2024 build compiles without Draco's headers.
#ifndef OSTRIVEL_MAX_2024
#include <draco/core/encoder_buffer.h>

#include "draco/draco_mesh_encoder.h"
#endif

class MaxMesh;
class ReturnedMemoryRegistry;

class WMesh {
 public:
  WMesh() = default;
  ~WMesh() = default;
  WMesh(const WMesh&) = delete;
  WMesh& operator=(const WMesh&) = delete;

#ifndef OSTRIVEL_MAX_2024
  // Counts, material id, bounds and the Draco bytes of `mesh`; the two source
  // pointers borrow the mesh's arrays for ComputeBounds. A mesh Draco cannot
  // encode leaves `encoded` empty and sets `encodeFailed`.
  void EncodeDraco(const MaxMesh& mesh);
  // hash = MD5 of the Draco bytes followed by `text` (the stream identifier).
  void SetHash(std::string text);
  // The box of the vertices the triangles use; the source mesh must be alive.
  void ComputeBounds();
#endif

  std::string vertices;
  std::string vertexIndices;
  std::string normals;
  std::string normalIndices;
  std::string uvs;
  std::string uvIndices;
  std::string materialId;
  std::string timingLog;
#ifndef OSTRIVEL_MAX_2024
  uint64_t vertexFloatCount = 0;
  uint64_t normalFloatCount = 0;
  uint64_t uvFloatCount = 0;
  uint64_t triangleCount = 0;
  const float* sourceVertices = nullptr;
  const int* sourceVertexIndices = nullptr;
  Box3 bounds;
  draco::EncoderBuffer encoded;
  // Set while an encode runs and kept when it fails.
  bool encodeFailed = false;
  std::string hash = "-1";

  // The encode failed or no hash was made: nothing about the part can be asked
  // of the service, stored or reported held.
  bool Failed() const { return encodeFailed || hash == "-1"; }
#endif
};

// Sizes in bytes behind the report of FillWMeshText.
struct WMeshStats {
  float nativeTotal = 0;
  float textTotal = 0;
  float nativeVertices = 0;
  float nativeNormals = 0;
  float nativeUvs = 0;
  float nativeVertexIndices = 0;
  float nativeNormalIndices = 0;
  float nativeUvIndices = 0;
  float textVertices = 0;
  float textNormals = 0;
  float textUvs = 0;
  float textVertexIndices = 0;
  float textNormalIndices = 0;
  float textUvIndices = 0;
};

// Frees one WMesh record: the form each record is added to WMeshManager with.
void DestroyWMesh(void* record) noexcept;

// Meshes of 1 MiB of raw array bytes or more are compressed on a pool, one
// task per array; smaller ones in line.
bool CompressesOnPool(const WMeshStats& stats);

// The six compressed texts, the material id and the timing log of `mesh`.
void FillWMeshText(WMesh& record, const MaxMesh& mesh, WMeshStats& stats);

#ifndef OSTRIVEL_MAX_2024
// The mesh's six arrays as the Draco encoder takes them (borrowed).
TriangleArrays TriangleArraysOf(const MaxMesh& mesh);

// {"min":{"x":..,"y":..,"z":..},"max":{...}} with 4 decimals, no blanks.
std::string BoundsToJson(const Box3& box);

// A new record encoded from `mesh` and added to `registry` (WMeshManager).
// Standard exceptions while filling are dropped; the record is still added.
WMesh* MakeWMesh(ReturnedMemoryRegistry& registry, const MaxMesh& mesh);
// As MakeWMesh, then hashed with the stream identifier and, when the mesh had
// no box (a sub-mesh), bounded over its triangles' vertices.
WMesh* MakeHashedWMesh(ReturnedMemoryRegistry& registry, const MaxMesh& mesh,
                       const char* streamId);
#endif
