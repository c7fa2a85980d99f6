#pragma once
// Inside the Win32 stand-in: the window table, classes and per-thread queues,
// all guarded by one mutex that is never held while a window procedure runs.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winapi.h"

namespace winhost {

struct ThreadQueue;

struct WindowClass {
  std::wstring name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<ThreadQueue> thread;
  std::shared_ptr<const WindowClass> windowClass;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // in the parent's client area; on the screen for top-level windows
  std::wstring text;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  HICON iconSmall = nullptr;
  HICON iconBig = nullptr;
  std::vector<uint8_t> extra;  // cbWndExtra bytes; dialogs keep DWLP_* here
  bool isDialog = false;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  bool destroying = false;
};

// A message (or a piece of work) sent to another thread's window; the sender
// waits until `done`.
struct SentItem {
  HWND hwnd = nullptr;
  std::function<LRESULT()> work;
  std::shared_ptr<ThreadQueue> sender;
  LRESULT result = 0;
  bool done = false;
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentItem>> sent;
  std::deque<std::function<void()>> input;  // user actions, performed by this thread
  bool alive = true;
  bool quit = false;  // PostQuitMessage: WM_QUIT once the queue is empty
  int quitCode = 0;
  uint32_t handled = 0;  // sent items and user actions handled
};

std::mutex& StateMutex();
using StateLock = std::unique_lock<std::mutex>;

// With the lock held.
std::shared_ptr<Window> FindWindowLocked(HWND hwnd);
// The same, noting ERROR_INVALID_WINDOW_HANDLE when there is none.
std::shared_ptr<Window> FindWindowOrFail(HWND hwnd);
std::shared_ptr<ThreadQueue> QueueOfThreadLocked(DWORD threadId);
void AddWindowLocked(const std::shared_ptr<Window>& window);
// Takes the window out of the table and its parent's list, and releases
// senders still waiting on it.
void RemoveWindowLocked(const std::shared_ptr<Window>& window);
// Top-level windows that `owner` owns on `thread`.
std::vector<HWND> OwnedWindowsLocked(HWND owner, const std::shared_ptr<ThreadQueue>& thread);
// Forgets every window of a thread that ended, and their children (no
// messages: the thread can no longer run their procedures).
void RemoveWindowsOfThreadLocked(const std::shared_ptr<ThreadQueue>& thread);
// Non-client frame: left/right border, caption + border on top, bottom border.
RECT FrameOf(DWORD style);

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();

// Runs the window's procedure on the calling thread (its owner); 0 when the
// window is gone.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs `work` on the thread of `hwnd` and returns its result: at once on that
// thread, else as a sent message the caller waits for (handling messages sent
// to itself meanwhile). 0 when the window or its thread is gone.
LRESULT SendWork(HWND hwnd, std::function<LRESULT()> work);
// Queues a user action for the thread of `hwnd`; false when the window is gone.
bool QueueInput(HWND hwnd, std::function<void()> action);

// Finds a class by name or atom (registered or built in).
std::shared_ptr<const WindowClass> FindClass(LPCWSTR name);

// Forgets the recorded Sleep calls (WinHost_ClearRecords).
void ClearSleepRecords();

}  // namespace winhost
