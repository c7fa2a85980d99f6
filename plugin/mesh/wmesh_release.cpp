// The WMeshManager's freeing form, kept where the WMesh type is complete.
#include "runtime/returned_memory_registry.h"

#if __has_include("wmesh.h")
#include "mesh/wmesh.h"
void DestroyWMesh(WMesh* record) noexcept { delete record; }
#else
// No record type yet, so no record can have been registered.
void DestroyWMesh(WMesh*) noexcept {}
#endif
