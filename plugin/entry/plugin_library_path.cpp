// The service sources compiled into the plug-in library find the session
// cookie file from the plug-in library's own path.
#include "runtime/plugin_module.h"
#include "session_cookie.h"

namespace ostrivel {

int GetLibraryPath(wchar_t* buffer, int size) { return GetPluginModuleFileName(buffer, size); }

}  // namespace ostrivel
