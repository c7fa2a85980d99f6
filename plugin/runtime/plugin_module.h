#pragma once
// The plug-in library's own module, stored by its entry point at load.
#include "winapi.h"

namespace ostrivel {

// Called by the entry point at load, before anything else.
void SetPluginModule(HMODULE module);
HMODULE GetPluginModule();
// GetModuleFileNameW of the library's module, its result unchanged.
int GetPluginModuleFileName(wchar_t* buffer, int size);

}  // namespace ostrivel
