// The login exports: open the login dialog, show it, read its status line.
#include <cstdint>

#include "login/login_dialog_state.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"

using namespace ostrivel;

// OpenWithEnvironment returns an empty text in every case; a dialog opens only on the 3ds Max main
// thread and only when none is open yet.
OSTRIVEL_EXPORT const char* GetUserCookie(int environment) {
  return ostrivel::GuardedExport<const char*>("", [&] {
    return LoginDialogState::Instance().OpenWithEnvironment(environment);
  });
}

OSTRIVEL_EXPORT uint64_t ShowLoginDialog() {
  return ostrivel::GuardedExport<uint64_t>(0, [] {
    // The window handle leaves as an integer through uintptr_t; 0 means off the main thread or a
    // failed create.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(LoginDialogState::Instance().Show()));
  });
}

// The pointer is into the singleton's status buffer, so it stays readable after the call; Show
// rewrites it.
OSTRIVEL_EXPORT const char* hello_world() {
  return ostrivel::GuardedExport<const char*>("", [] { return LoginDialogState::Instance().StatusText(); });
}
