// The hand-off window: a plain window of a class whose procedure lives in the Win32 layer, given
// our procedure only while this library is loaded.
#include "login/main_thread_calls.h"

#include <atomic>
#include <memory>

#include "winapi.h"

namespace ostrivel {
namespace {

constexpr wchar_t kClassName[] = L"OstrivelMainThreadCalls";
constexpr UINT WM_MAIN_THREAD_CALL = WM_APP + 1;
std::atomic<HWND> window{nullptr};

LRESULT HandOffProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_MAIN_THREAD_CALL) return DefWindowProcW(hwnd, message, wParam, lParam);
  std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
  try {
    if (call && *call) (*call)();
  } catch (...) {
    // A failed call must not leave into the message loop.
  }
  return 0;
}

}  // namespace

bool PrepareMainThreadCalls() {
  const HWND existing = window;
  if (existing && IsWindow(existing) && GetWindowThreadProcessId(existing, nullptr) == GetCurrentThreadId())
    return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // already there after an earlier load: the same class serves
  const HWND created = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!created) return false;
  SetWindowLongPtrW(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HandOffProc));
  const HWND old = window.exchange(created);
  if (old && old != created) {
    SetWindowLongPtrW(old, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
    DestroyWindow(old);  // only succeeds on its own thread; otherwise it stays, inert
  }
  return true;
}

bool PostToMainThread(std::function<void()> call) {
  const HWND target = window;
  if (!target) return false;
  auto* boxed = new std::function<void()>(std::move(call));
  if (PostMessageW(target, WM_MAIN_THREAD_CALL, 0, reinterpret_cast<LPARAM>(boxed))) return true;
  delete boxed;
  return false;
}

void ReleaseMainThreadCalls() {
  const HWND old = window.exchange(nullptr);
  if (!old) return;
  SetWindowLongPtrW(old, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  DestroyWindow(old);
}

}  // namespace ostrivel
