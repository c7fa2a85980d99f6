// Browser windows over the Win32 stand-in; they belong to the UI thread, which pumps them.
#include "browser_window.h"

#include <mutex>

#include "winapi.h"

namespace cefhost {
namespace {
constexpr wchar_t kClassName[] = L"CefBrowserWindow";
}

void* CreateBrowserWindow(void* parent, uint32_t style, int x, int y, int width, int height) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
  });
  return CreateWindowExW(0, kClassName, L"", style, x, y, width, height, static_cast<HWND>(parent), nullptr,
                         nullptr, nullptr);
}

void DestroyBrowserWindow(void* window) { DestroyWindow(static_cast<HWND>(window)); }

}  // namespace cefhost
