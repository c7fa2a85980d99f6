// The service-client library's entry point and its one piece of state: its
// own module handle, used to find the cookie file next to it.
#include "session_cookie.h"
#include "settings.h"
#include "winapi.h"

namespace ostrivel {
namespace {
HMODULE libraryModuleHandle = nullptr;
}

int GetLibraryPath(wchar_t* buffer, int size) {
  return static_cast<int>(GetModuleFileNameW(libraryModuleHandle, buffer, static_cast<DWORD>(size)));
}

}  // namespace ostrivel

BOOL APIENTRY DllMain(HMODULE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ostrivel::libraryModuleHandle = module;
    DisableThreadLibraryCalls(module);
    ostrivel::Settings::Get();  // settings are read once, at load
  }
  return TRUE;
}

WINHOST_DLL_ENTRY(DllMain)
