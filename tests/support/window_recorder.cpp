// Message-logging windows and dialogs for tests of the Win32 stand-in.
#include "window_recorder.h"

#include <cstdio>

namespace testsupport {
namespace {

// Holds one live log of each kind at a time, because the static window and dialog procedures have
// no other way to find their log. A newer instance replaces the older one, and each destructor
// clears the pointer.
std::atomic<MessageLog*> currentLog{nullptr};
std::atomic<DialogLog*> currentDialog{nullptr};

// Writes lowercase hex with no "0x" prefix; callers add any prefix they need.
std::string Hex(uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

std::string MessageName(UINT message, WPARAM wParam, LPARAM lParam) {
  // Both coordinates are read as signed 16-bit values, so a low word of 0xFFF6 prints as -10,
  // giving MOVE(-10,5) for windows placed off-screen.
  const auto pair = [lParam](const char* name, const char* sep) {
    return std::string(name) + "(" + std::to_string(static_cast<int16_t>(LOWORD(lParam))) + sep +
           std::to_string(static_cast<int16_t>(HIWORD(lParam))) + ")";
  };
  switch (message) {
    case WM_NCCREATE: return "NCCREATE";
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_SIZE: return pair("SIZE", "x");
    case WM_MOVE: return pair("MOVE", ",");
    case WM_SHOWWINDOW: return "SHOWWINDOW(" + std::to_string(wParam) + ")";
    case WM_CLOSE: return "CLOSE";
    case WM_SYSCOMMAND:
      // The low four bits of the system command value are used by the system, so they are masked
      // off before it is compared with SC_CLOSE.
      return (wParam & 0xFFF0) == SC_CLOSE ? "SYSCOMMAND(close)" : "SYSCOMMAND(" + Hex(wParam) + ")";
    case WM_SETTEXT: return "SETTEXT";
    case WM_INITDIALOG: return "INITDIALOG";
  }
  // Any message without a name here prints as hex, for example WM_USER as "0x400".
  return "0x" + Hex(message);
}

MessageLog::MessageLog() {
  Register();
  currentLog = this;
}

MessageLog::~MessageLog() { currentLog = nullptr; }

void MessageLog::Register() {
  // Registers the class once per process, on first use, through a function-local static. A failed
  // registration is not reported, and later windows of this class will then fail to be created.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = kClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

// With no live log, windows of the class behave like plain default windows.
LRESULT MessageLog::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog* log = currentLog;
  if (log) {
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool&)> hook;
    {
      std::lock_guard lock(log->mutex_);
      log->entries_.push_back(Entry{hwnd, message, wParam, lParam, GetCurrentThreadId()});
      // The hook is copied under the lock and called after it is released, so a hook may call
      // Entries or Clear without deadlocking.
      hook = log->hook;
    }
    // WM_CREATE is logged before it is refused. Returning -1 makes the window creation fail, and
    // in that case the hook never sees WM_CREATE.
    if (message == WM_CREATE && log->refuseCreate) return -1;
    if (hook) {
      bool handled = false;
      const LRESULT result = hook(hwnd, message, wParam, lParam, handled);
      if (handled) return result;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::string MessageLog::Names(HWND only) const {
  std::string names;
  for (const Entry& e : Entries()) {
    // A null window means every entry is included.
    if (only && e.hwnd != only) continue;
    if (!names.empty()) names += ' ';
    names += MessageName(e.message, e.wParam, e.lParam);
  }
  return names;
}

std::string MessageLog::Tagged() const {
  std::string names;
  for (const Entry& e : Entries()) {
    if (!names.empty()) names += ' ';
    names += Tag(e.hwnd) + MessageName(e.message, e.wParam, e.lParam);
  }
  return names;
}

std::string MessageLog::Tag(HWND hwnd) { return Hex(reinterpret_cast<uintptr_t>(hwnd)) + ":"; }

std::vector<MessageLog::Entry> MessageLog::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void MessageLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

DialogLog::DialogLog() { currentDialog = this; }
DialogLog::~DialogLog() { currentDialog = nullptr; }

INT_PTR DialogLog::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogLog* log = currentDialog;
  // Returning FALSE tells the dialog manager that the message was not handled.
  if (!log) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      // Stores lParam first and then reads it back, so the recorded userdata shows whether the
      // value stuck during initialisation.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
      log->seen.push_back("INITDIALOG lParam=" + Hex(static_cast<uintptr_t>(lParam)) +
                          " visible=" + std::to_string(IsWindowVisible(hwnd)) +
                          " userdata=" + Hex(static_cast<uintptr_t>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))));
      log->focus = reinterpret_cast<HWND>(wParam);
      if (log->destroyOnInit) DestroyWindow(hwnd);
      // TRUE lets the system put the focus on the control passed in wParam, which is also kept in
      // focus.
      return TRUE;
    case WM_SHOWWINDOW:
      log->seen.push_back("SHOWWINDOW");
      return FALSE;
    case WM_USER + 1:
      // Dialog procedures return a message's result through DWLP_MSGRESULT together with TRUE.
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, log->answer);
      return TRUE;
  }
  // Every other message is logged by name and left to default dialog handling.
  log->seen.push_back(MessageName(message, wParam, lParam));
  return FALSE;
}

}  // namespace testsupport
