// Opening the login dialog and handing page messages to it.
#include "login/login_dialog_state.h"

#include <cstdio>

#include "maxsdk.h"
#include "resource_ids.h"
#include "runtime/plugin_module.h"

namespace ostrivel {

int LoginEnvironment = 0;

namespace {

// The scripting side calls from 3ds Max's main thread, the thread of its main window: a window
// made on another thread would end with that thread and block every later sign-in.
bool OnMaxMainThread() {
  const HWND main = GetCOREInterface()->GetMAXHWnd();
  return main && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId();
}

}  // namespace

LoginDialogState& LoginDialogState::Instance() {
  static LoginDialogState state;
  return state;
}

HWND LoginDialogState::Create() {
  const HWND created = CreateDialogParamW(GetPluginModule(), MAKEINTRESOURCEW(IDD_LOGIN),
                                          GetCOREInterface()->GetMAXHWnd(), LoginDialogProc,
                                          reinterpret_cast<LPARAM>(this));
  dialog = created;
  return created;
}

const char* LoginDialogState::OpenWithEnvironment(int environment) {
  if (!dialog && OnMaxMainThread()) {
    LoginEnvironment = environment;
    Create();
  }
  return "";
}

HWND LoginDialogState::Show() {
  if (!OnMaxMainThread()) return nullptr;
  std::snprintf(statusText, sizeof statusText, "%s", "Show Login Dialog");
  if (const HWND open = dialog) return open;
  std::snprintf(statusText, sizeof statusText, "%s", "Show Login Dialog start");
  return Create();
}

void LoginDialogState::DestroyForUnload() {
  if (const HWND open = dialog) DestroyWindow(open);
}

bool LoginDialogState::DeliverPageMessage(const std::wstring& text, std::wstring* reply) {
  PageMessage message{text, reply, true};
  // The dialog suspends undo while it handles the text: 3ds Max takes that on its main thread only.
  SendMessageW(dialog, WM_LOGIN_PAGE_MESSAGE, 0, reinterpret_cast<LPARAM>(&message));
  return message.result;
}

}  // namespace ostrivel
