#pragma once
// The record kept for every (sub-)mesh handed to the scripting side: six
// compressed array texts (FillWMeshText), the material id and the timing log;
// in the 2023 build also counts, bounds, Draco bytes and their hash
// (wmesh_draco.h). The 2024 build never sees Draco's headers.
#include "maxsdk.h"
#include "mesh/wmesh_texts.h"

// The build's record: the 2023 one is in wmesh_draco.h, which includes Draco's headers.
#ifdef OSTRIVEL_MAX_2024
namespace ostrivel {
class WMesh : public WMeshTexts {};
}  // namespace ostrivel
#else
#include "mesh/wmesh_draco.h"
#endif

namespace ostrivel {

class MaxMesh;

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

}  // namespace ostrivel
