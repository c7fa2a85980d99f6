// The WMeshManager's freeing form, kept where the WMesh type is complete.
#include "mesh/wmesh.h"

namespace ostrivel {

void DestroyWMesh(void* record) noexcept { delete static_cast<WMesh*>(record); }

}  // namespace ostrivel
