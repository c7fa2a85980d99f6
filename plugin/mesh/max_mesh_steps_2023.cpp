// The 2023 build's own steps of the mesh extraction: texture coordinates as
// clamped (u, v) pairs, and material groups from the ids in the slot names.
#include <climits>
#include <cstdlib>
#include <set>
#include <string>

#include "mesh/max_mesh.h"

namespace ostrivel {
namespace {

constexpr float kUvLimit = 10000.0f;

// Comparisons are false for NaN, so NaN passes unchanged.
float ClampUv(float value) {
  if (value < -kUvLimit) return -kUvLimit;
  if (value > kUvLimit) return kUvLimit;
  return value;
}

// "(12) Name" -> 12, as atoi reads what lies between "(" and the first ")".
bool SlotNameId(const std::string& name, int& id) {
  if (name.empty() || name[0] != '(') return false;
  const auto close = name.find(')');
  if (close == std::string::npos) return false;
  const std::string inside = name.substr(1, close - 1);
  const long value = std::strtol(inside.c_str(), nullptr, 10);
  id = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
  return true;
}

}  // namespace

void MaxMesh::GetUVs(const UVVert* textureVertices, int count) {
  if (count <= 0) {
    uvs = std::make_unique<float[]>(2);  // (0, 0)
    uvFloatCount = 2;
    return;
  }
  uvFloatCount = 2 * static_cast<uint64_t>(count);
  uvs = std::make_unique<float[]>(uvFloatCount);
  for (int i = 0; i < count; ++i) {
    uvs[2 * i] = ClampUv(textureVertices[i].x);
    uvs[2 * i + 1] = ClampUv(textureVertices[i].y);
  }
}

void MaxMesh::GetSubMeshesIndices(const Face* faces, int faceCount, Mtl* multiMaterial) {
  std::set<int> namedIds;
  for (int slot = 0; slot < multiMaterial->NumSubMtls(); ++slot) {
    if (!multiMaterial->GetSubMtl(slot)) continue;
    const CStr name = multiMaterial->GetSubMtlSlotName(slot, true).ToCStr();
    int id = 0;
    if (SlotNameId(name.data(), id)) namedIds.insert(id);
  }
  for (int f = 0; f < faceCount; ++f) {
    const int id = static_cast<int>(faces[f].getMatID()) + 1;
    materialFaces[namedIds.count(id) ? id : kUnnamedMaterialGroup].push_back(f);
  }
  subMeshCount = static_cast<int>(materialFaces.size());
}

}  // namespace ostrivel
