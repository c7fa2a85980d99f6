// The 3ds Max main window, the modeless dialogs registered with it, and centring.
#include "main_window.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "maxhost_control.h"
#include "maxsdk.h"

namespace maxhost {
namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr wchar_t kMainClass[] = L"MaxHostMainWindow";

struct Windows {
  std::mutex mutex;
  HWND main = nullptr;
  std::vector<HWND> dialogs;
  std::deque<std::string> wrongThreadCalls;  // deque: names never move while handed out
};

Windows& TheWindows() {
  // Allocated and never deleted, so the registry outlives static destructors.
  static Windows* windows = new Windows;
  return *windows;
}

}  // namespace

HWND MainWindow() {
  Windows& w = TheWindows();
  std::lock_guard lock(w.mutex);
  // IsWindow fails once the window is destroyed, for example when the thread that made it ended. A
  // new one is then made on the calling thread; the class is registered once per process.
  if (w.main && IsWindow(w.main)) return w.main;
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kMainClass;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hIconSm = LoadIconW(nullptr, MAKEINTRESOURCEW(32517));  // IDI_WINLOGO: tells the two apart
    RegisterClassExW(&wc);
  });
  w.main = CreateWindowExW(0, kMainClass, L"3ds Max", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           1600, 900, nullptr, nullptr, nullptr, nullptr);
  return w.main;
}

void RegisterDialog(HWND dialog) {
  Windows& w = TheWindows();
  std::lock_guard lock(w.mutex);
  // A null handle or a duplicate is ignored, so each dialog appears at most once.
  if (dialog && std::find(w.dialogs.begin(), w.dialogs.end(), dialog) == w.dialogs.end())
    w.dialogs.push_back(dialog);
}

int UnregisterDialog(HWND dialog) {
  Windows& w = TheWindows();
  std::lock_guard lock(w.mutex);
  // Returns 1 when the dialog was registered, and 0 otherwise.
  return std::erase(w.dialogs, dialog) ? 1 : 0;
}

std::vector<HWND> RegisteredDialogs() {
  Windows& w = TheWindows();
  std::lock_guard lock(w.mutex);
  // Returns a copy, so callers walk it without holding the lock.
  return w.dialogs;
}

void NoteMainThreadCall(const char* call) {
  // The main window's thread counts as the main thread. This call may create the window on the
  // current thread, which then counts as main.
  if (GetWindowThreadProcessId(MainWindow(), nullptr) == GetCurrentThreadId()) return;
  Windows& w = TheWindows();
  std::lock_guard lock(w.mutex);
  w.wrongThreadCalls.emplace_back(call);
}

void ClearWrongThreadCalls() {
  Windows& w = TheWindows();
  std::lock_guard lock(w.mutex);
  w.wrongThreadCalls.clear();
}

}  // namespace maxhost

MAXHOST_FN BOOL CenterWindow(HWND child, HWND parent) {
  RECT c{}, p{0, 0, maxhost::kScreenWidth, maxhost::kScreenHeight};
  // Child windows are refused, since GetWindowRect gives screen coordinates but MoveWindow places
  // a child in its parent's client coordinates. Without a parent, the 1920x1080 screen is used: a
  // 400x300 window goes to 760,390.
  if (!GetWindowRect(child, &c) || (GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD)) return FALSE;
  if (parent && !GetWindowRect(parent, &p)) return FALSE;
  const int width = c.right - c.left, height = c.bottom - c.top;
  return MoveWindow(child, p.left + (p.right - p.left - width) / 2,
                    p.top + (p.bottom - p.top - height) / 2, width, height, TRUE);
}

MAXHOST_C_API void* MaxHost_MainWindow(void) { return maxhost::MainWindow(); }

MAXHOST_C_API int MaxHost_WrongThreadCalls(void) {
  maxhost::Windows& w = maxhost::TheWindows();
  std::lock_guard lock(w.mutex);
  return static_cast<int>(w.wrongThreadCalls.size());
}

MAXHOST_C_API const char* MaxHost_WrongThreadCall(int index) {
  maxhost::Windows& w = maxhost::TheWindows();
  std::lock_guard lock(w.mutex);
  if (index < 0 || static_cast<size_t>(index) >= w.wrongThreadCalls.size()) return nullptr;
  // The pointer stays valid until ClearWrongThreadCalls, as deque growth never moves elements; an
  // out-of-range index gives null.
  return w.wrongThreadCalls[static_cast<size_t>(index)].c_str();
}

MAXHOST_C_API int MaxHost_IsDialogRegistered(void* hwnd) {
  const auto dialogs = maxhost::RegisteredDialogs();
  return std::find(dialogs.begin(), dialogs.end(), static_cast<HWND>(hwnd)) != dialogs.end();
}
