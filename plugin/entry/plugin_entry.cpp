// Entry point of the plug-in library. Load order: module handle, the login
// window's state, then the change tracker with its node event callback.
// Unload runs the statics' destructors in reverse: tracker (unregisters the
// callback), callback object, login state, then the registries.
#include "login/login_dialog_state.h"
#include "login/main_thread_calls.h"
#include "nodes/change_tracker.h"
#include "runtime/plugin_module.h"
#include "runtime/returned_memory_registry.h"
#include "settings.h"

BOOL APIENTRY DllMain(HMODULE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ostrivel::SetPluginModule(module);
    try {
      ostrivel::Settings::Get();  // settings are read once, at load
      ostrivel::ArmRegistryTeardown();
      ostrivel::LoginDialogState::Instance();
      ostrivel::ChangeTracker::Instance();
    } catch (...) {
      return FALSE;  // nothing may leave the entry point into the loader
    }
    DisableThreadLibraryCalls(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    // A window left open would call into code that is gone. (Once the browser framework has
    // started, the library is pinned and stays until the process ends.)
    ostrivel::LoginDialogState::Instance().DestroyForUnload();
    ostrivel::ReleaseMainThreadCalls();
  }
  return TRUE;
}

WINHOST_DLL_ENTRY(DllMain)
