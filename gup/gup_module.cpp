// The start-up plug-in's DLL entry, its string loading and the plug-in exports.
#include "gup_module.h"

#include "export_macro.h"
#include "maxsdk.h"
#include "ostrivel_class_desc.h"
#include "ostrivel_gup_exports.h"
#include "resource_ids.h"

namespace ostrivel {
namespace {

HINSTANCE instance = nullptr;  // set at process attach, never cleared

}  // namespace

HINSTANCE GupInstance() { return instance; }

const wchar_t* LoadResourceString(int id) {
  static wchar_t buffer[256];
  if (!instance) return nullptr;
  return LoadStringW(instance, static_cast<UINT>(id), buffer, 256) > 0 ? buffer : nullptr;
}

}  // namespace ostrivel

namespace {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ostrivel::instance = module;
    DisableThreadLibraryCalls(module);
  }
  return TRUE;
}

}  // namespace

WINHOST_DLL_ENTRY(DllMain)

OSTRIVEL_EXPORT const MCHAR* LibDescription() {
  return ostrivel::LoadResourceString(IDS_LIB_DESCRIPTION);
}

OSTRIVEL_EXPORT int LibNumberClasses() { return 1; }

OSTRIVEL_EXPORT ClassDesc* LibClassDesc(int i) {
  return i == 0 ? ostrivel::TheOstrivelClassDesc() : nullptr;
}

// The SDK this build is made with: release, API number and revision.
OSTRIVEL_EXPORT ULONG LibVersion() { return VERSION_3DSMAX; }
