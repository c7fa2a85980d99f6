// Browser windows over the Win32 stand-in; they belong to the UI thread, which pumps them.
#include "browser_window.h"

#include <mutex>

namespace cefhost {
namespace {

constexpr wchar_t kClassName[] = L"CefBrowserWindow";

// A browser ends with its window, also when a parent or owner takes the window along.
LRESULT BrowserWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) OnBrowserWindowDestroyed(static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateBrowserWindow(HWND parent, uint32_t style, int x, int y, int width, int height, int browserId) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = BrowserWindowProc;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
  });
  // Made hidden, so that it knows its browser before it can be seen or closed.
  const HWND window =
      CreateWindowExW(0, kClassName, L"", style & ~WS_VISIBLE, x, y, width, height, parent, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  SetWindowLongPtrW(window, GWLP_USERDATA, browserId);
  if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
  return window;
}

HWND TopLevelWindowOf(HWND window) {
  while (window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) {
    const HWND parent = GetParent(window);
    if (!parent) break;
    window = parent;
  }
  return window;
}

}  // namespace cefhost
