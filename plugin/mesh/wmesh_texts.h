#pragma once
// The texts every build's WMesh record holds: six compressed array texts, the
// material id and the timing log.
#include <string>

namespace ostrivel {

// The texts every build's record holds.
class WMeshTexts {
 public:
  WMeshTexts() = default;
  ~WMeshTexts() = default;
  WMeshTexts(const WMeshTexts&) = delete;
  WMeshTexts& operator=(const WMeshTexts&) = delete;

  std::string vertices;
  std::string vertexIndices;
  std::string normals;
  std::string normalIndices;
  std::string uvs;
  std::string uvIndices;
  std::string materialId;
  std::string timingLog;
};

}  // namespace ostrivel
