#pragma once
// The window of a browser: a Win32 window of the stand-in's own class, owned by the UI thread.
#include <cstdint>

#include "winapi.h"

namespace cefhost {

// On the UI thread; null when Win32 refuses (a child without a living parent, for one). The
// window tells OnBrowserWindowDestroyed when it goes, whoever destroys it.
HWND CreateBrowserWindow(HWND parent, uint32_t style, int x, int y, int width, int height, int browserId);
// The top-level window a browser window belongs to (itself when it is one): the one a standard
// close is sent to.
HWND TopLevelWindowOf(HWND window);

// Defined by the browser process: the browser's window is being destroyed (UI thread).
void OnBrowserWindowDestroyed(int browserId);

}  // namespace cefhost
