#pragma once
// Draco encoding of flat, indexed triangle arrays: positions, face normals and
// texture coordinates with one index array each (three entries per triangle),
// plus a one-entry sub-object id attribute.
#include <draco/core/encoder_buffer.h>

#include <cstdint>

inline constexpr const char* kSubObjectAttributeName = "sub_obj";
inline constexpr const char* kMeshComponentName = "ostrivel_mesh_component0";

inline constexpr int kPositionQuantizationBits = 16;
inline constexpr int kTexCoordQuantizationBits = 16;
inline constexpr int kNormalQuantizationBits = 16;
inline constexpr int kGenericQuantizationBits = 8;
inline constexpr int kDracoEncodingSpeed = 9;
inline constexpr int kDracoDecodingSpeed = 9;

// Borrowed arrays; each index counts tuples of its array.
struct TriangleArrays {
  const float* vertices = nullptr;
  uint64_t vertexFloatCount = 0;
  const float* normals = nullptr;
  uint64_t normalFloatCount = 0;
  const float* uvs = nullptr;
  uint64_t uvFloatCount = 0;
  const int* vertexIndices = nullptr;
  const int* normalIndices = nullptr;
  const int* uvIndices = nullptr;
  uint64_t indexCount = 0;
};

// Encodes the mesh into `out` (emptied first) and returns true. Equal values
// and equal corners are merged first, exactly as Draco's own de-duplication
// would merge them. Returns false with `out` empty when Draco cannot encode
// the arrays: a position, normal or texture coordinate that is not finite or
// whose spread overflows (checked before Draco sees them, as it crashes on
// them), an index outside its array, or an encoder failure such as all
// triangles being degenerate, which would leave bytes that do not decode.
bool EncodeTrianglesToDraco(const TriangleArrays& mesh, draco::EncoderBuffer& out);
