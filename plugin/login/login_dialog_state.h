#pragma once
// State of the login window, built when the plug-in library loads.
#include "winapi.h"

class LoginDialogState {
 public:
  static LoginDialogState& Instance();

  HWND dialog = nullptr;                // the open login dialog, if any
  bool browserFrameworkReady = false;   // the browser framework started (once per run)
  char statusText[256] = {};            // the last status line

 private:
  LoginDialogState() = default;
};
