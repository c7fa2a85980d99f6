#pragma once
// The window of a browser: a plain Win32 window of the stand-in's own class.
#include <cstdint>

namespace cefhost {

// On the UI thread; null when Win32 refuses (a child without a parent, for one).
void* CreateBrowserWindow(void* parent, uint32_t style, int x, int y, int width, int height);
void DestroyBrowserWindow(void* window);

}  // namespace cefhost
