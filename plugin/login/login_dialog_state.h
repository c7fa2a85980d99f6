#pragma once
// State of the login window, built when the plug-in library loads, and the page-message hand-off.
#include <atomic>
#include <string>

#include "winapi.h"

namespace ostrivel {

// Handed from the browser's UI thread to the dialog (WM_USER + 1, by address).
struct PageMessage {
  std::wstring text;
  std::wstring* reply;
  bool result;
};
constexpr UINT WM_LOGIN_PAGE_MESSAGE = WM_USER + 1;
// Posted from the browser's UI thread: its renderer did not start or ended (wParam: how).
constexpr UINT WM_LOGIN_BROWSER_FAILED = WM_USER + 2;

class LoginDialogState {
 public:
  static LoginDialogState& Instance();

  // Body of GetUserCookie: opens the dialog for `environment` unless one is open, on the 3ds Max
  // main thread only.
  const char* OpenWithEnvironment(int environment);
  // Body of ShowLoginDialog: the open dialog, or a new one; null off the 3ds Max main thread.
  HWND Show();
  const char* StatusText() const { return statusText; }
  // UI thread: hands a page text to the dialog and waits until the main thread has handled it.
  bool DeliverPageMessage(const std::wstring& text, std::wstring* reply);
  // At unload: no window may be left whose procedure is this library's.
  void DestroyForUnload();

  // The open login dialog, if any (read by the UI thread too).
  std::atomic<HWND> dialog{nullptr};
  bool browserFrameworkReady = false;   // the browser framework started (once per run)
  char statusText[256] = {};            // the last status line

 private:
  LoginDialogState() = default;
  HWND Create();
};

// The environment of the login page; only GetUserCookie writes it.
extern int LoginEnvironment;

INT_PTR LoginDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void InitLoginDialog(LoginDialogState* state, HWND window);

}  // namespace ostrivel
