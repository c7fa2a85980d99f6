// The plug-in library's own module handle, stored by its entry point.
#include "runtime/plugin_module.h"

namespace ostrivel {
namespace {
HMODULE pluginModule = nullptr;
}

void SetPluginModule(HMODULE module) { pluginModule = module; }

HMODULE GetPluginModule() { return pluginModule; }

int GetPluginModuleFileName(wchar_t* buffer, int size) {
  return static_cast<int>(GetModuleFileNameW(pluginModule, buffer, static_cast<DWORD>(size)));
}

}  // namespace ostrivel
