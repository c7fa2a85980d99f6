#pragma once
// How the login dialog reaches the embedded browser: start-up, creation, open test, close, resize.
#include <string>

#include "winapi.h"

namespace ostrivel {

class LoginDialogState;

class LoginBrowserHost {
 public:
  // 0: the framework runs; -1: it does not; a sub-process's own non-negative exit code.
  static int StartBrowserProcess(HMODULE instance, int* exitCode, const std::wstring& cachePath);
  // True when the framework took the request; the browser exists once it has been created.
  static bool CreateLoginBrowser(HWND dialog, const std::wstring& url, LoginDialogState* state);
  // A current handler, not closing, with its first browser still open.
  static bool HasOpenLoginBrowser();
  // Closes the current handler's browsers, those still being created too (as they arrive); the
  // handler is current no more.
  static void CloseLoginBrowsers();
  static void ResizeLoginBrowsers(HWND dialog);
};

}  // namespace ostrivel
