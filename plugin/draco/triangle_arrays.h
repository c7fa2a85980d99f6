#pragma once
// The flat, indexed triangle arrays the Draco side reads, and the fixed names
// and settings of their encoding.
#include <cstdint>

namespace ostrivel {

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

}  // namespace ostrivel
