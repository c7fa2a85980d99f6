// The two release exports of the returned-memory registries.
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"
#include "runtime/returned_memory_registry.h"

using namespace ostrivel;

// UploadTableRegistry and TextureStringRegistry are freed only at unload.
OSTRIVEL_EXPORT void ReleaseAllMemory() {
  GuardedExport([] {
    HandleArrayRegistry().ReleaseAll();
    IntBlockRegistry().ReleaseAll();
    ResultArrayRegistry().ReleaseAll();
    RowArrayRegistry().ReleaseAll();
    StringRegistry().ReleaseAll();
    CountRegistry().ReleaseAll();
    WMeshManager().ReleaseAll();
    TriObjectRegistry().ReleaseAll();
  });
}

OSTRIVEL_EXPORT void ReleaseWMeshManagerMemmory() {
  GuardedExport([] { WMeshManager().ReleaseAll(); });
}
