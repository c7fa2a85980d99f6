#pragma once
// The 2023 build's record: the texts of wmesh_texts.h plus counts, material
// id, bounds, the Draco bytes and their hash (wmesh_draco.cpp). Code of both
// builds includes wmesh.h, which picks the build's record.
#include <draco/core/encoder_buffer.h>

#include <cstdint>
#include <string>

#include "draco/draco_mesh_encoder.h"
#include "maxsdk.h"
#include "mesh/wmesh_texts.h"

namespace ostrivel {

class MaxMesh;

class WMesh : public WMeshTexts {
 public:
  // Counts, material id, bounds and the Draco bytes of `mesh`; nothing of the
  // mesh is kept, as the record outlives it. A mesh Draco cannot encode leaves
  // `encoded` empty and sets `encodeFailed`.
  void EncodeDraco(const MaxMesh& mesh);
  // hash = MD5 of the Draco bytes followed by `text` (the stream identifier).
  void SetHash(std::string text);
  // The box of the vertices that the triangles of `mesh`, the mesh the record
  // was encoded from, use.
  void ComputeBounds(const MaxMesh& mesh);

  uint64_t vertexFloatCount = 0;
  uint64_t normalFloatCount = 0;
  uint64_t uvFloatCount = 0;
  uint64_t triangleCount = 0;
  Box3 bounds;
  draco::EncoderBuffer encoded;
  // Set while an encode runs and kept when it fails.
  bool encodeFailed = false;
  std::string hash = "-1";

  // The encode failed or no hash was made: nothing about the part can be asked
  // of the service, stored or reported held.
  bool Failed() const { return encodeFailed || hash == "-1"; }
};

// The mesh's six arrays as the Draco encoder takes them (borrowed).
TriangleArrays TriangleArraysOf(const MaxMesh& mesh);

// {"min":{"x":..,"y":..,"z":..},"max":{...}} with 4 decimals, no blanks.
std::string BoundsToJson(const Box3& box);

}  // namespace ostrivel
