#pragma once
// Windows and dialogs for tests of the Win32 stand-in: they note every message
// they get (window, name, thread) and can be told how to answer.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "winapi.h"

namespace testsupport {

// Windows of class "MessageLog" log into the one live MessageLog.
class MessageLog {
 public:
  static constexpr const wchar_t* kClass = L"MessageLog";
  struct Entry {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
  };

  MessageLog();
  ~MessageLog();
  static void Register();
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // The messages in order as names such as "SIZE(10x20)", blank-separated:
  // all of them, those of one window, or all with the window's Tag before each.
  std::string Names(HWND only = nullptr) const;
  std::string Tagged() const;
  static std::string Tag(HWND hwnd);
  std::vector<Entry> Entries() const;
  void Clear();

  bool refuseCreate = false;  // WM_CREATE answers -1
  // Called for every message; set `handled` to answer with its result.
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool& handled)> hook;

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// A dialog procedure that notes what it gets.
struct DialogLog {
  DialogLog();
  ~DialogLog();
  static INT_PTR Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  std::vector<std::string> seen;  // "INITDIALOG lParam=<hex> visible=<0|1> userdata=<hex>", names
  HWND focus = nullptr;           // wParam of WM_INITDIALOG
  bool destroyOnInit = false;
  LONG_PTR answer = 0;  // WM_USER + 1 is handled with this in DWLP_MSGRESULT
};

std::string MessageName(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace testsupport
