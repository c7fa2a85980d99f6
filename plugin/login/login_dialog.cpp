// The login dialog's window procedure and its initialisation: framework start-up and the browser.
#include <cstdio>
#include <stdexcept>

#include "cefsdk.h"
#include "login/cookie_dump.h"
#include "login/login_browser_host.h"
#include "login/login_dialog_state.h"
#include "maxsdk.h"
#include "runtime/plugin_module.h"
#include "service_host.h"
#include "text.h"

namespace ostrivel {
namespace {

// Creation is tried 11 times with 200 ms pauses between tries, so about two seconds pass before
// the error is shown.
constexpr int kCreationTries = 11;
constexpr DWORD kCreationPauseMs = 200;
constexpr wchar_t kLoginPath[] = L"/pub/saas/uic/3dsmax-plugin-login";

void ShowError(HWND owner, const wchar_t* caption) { MessageBoxW(owner, L"Error", caption, MB_OK); }

// Beside the 3ds Max project folder: <its parent>/3dsMax/cookie.
std::wstring BrowserCachePath() {
  const auto& folder = IPathConfigMgr::GetPathConfigMgr()->GetCurrentProjectFolder();
  const auto parent = PathFromWide(folder.GetCStr()).parent_path();
  return WideFromPath(parent / "3dsMax" / "cookie");
}

std::wstring LoginPageUrl(int environment) {
  return L"https://" + WideFromUtf8(HostForEnvironment(environment)) + kLoginPath;
}

// Ends and destroys the dialog; the state forgets it when it is this one.
void CloseDialog(LoginDialogState* state, HWND window) {
  // DestroyWindow sends WM_DESTROY, which closes the browsers and, while the state still names
  // this window, unregisters it and clears the state.
  EndDialog(window, 0);
  DestroyWindow(window);
  if (state) {
    // The compare-exchange clears dialog only if it still names this window, so a newer dialog
    // that was stored meanwhile is kept.
    HWND expected = window;
    state->dialog.compare_exchange_strong(expected, nullptr);
  }
}

}  // namespace

void InitLoginDialog(LoginDialogState* state, HWND window) {
  // The window is recorded first, so WM_DESTROY later unregisters it even when the start-up below
  // fails.
  state->dialog = window;
  const HWND maxWindow = GetCOREInterface()->GetMAXHWnd();
  SendMessageW(window, WM_SETICON, ICON_SMALL, static_cast<LPARAM>(GetClassLongPtrW(maxWindow, GCLP_HICONSM)));
  GetCOREInterface()->RegisterDlgWnd(window);
  CenterWindow(window, maxWindow);

  // The framework is started once per state. After a failure the flag stays false, so the next
  // dialog tries again.
  if (!state->browserFrameworkReady) {
    try {
      int exitCode = -1;
      // Only a negative result counts as failure; a non-negative code is taken as a started
      // framework.
      if (LoginBrowserHost::StartBrowserProcess(GetPluginModule(), &exitCode, BrowserCachePath()) < 0) {
        ShowError(window, L"Cannot initialize framework");
        return;
      }
    } catch (...) {
      ShowError(window, L"Caught exception during framework initialization");
      return;
    }
    state->browserFrameworkReady = true;
  }

  try {
    const std::wstring url = LoginPageUrl(LoginEnvironment);
    // A refused creation is retried after a pause. The last failure goes straight to the error,
    // with no pause.
    for (int attempt = 1; attempt <= kCreationTries; ++attempt) {
      if (LoginBrowserHost::CreateLoginBrowser(window, url, state)) return;
      if (attempt < kCreationTries) Sleep(kCreationPauseMs);
    }
    ShowError(window, L"Cannot create browser");
  } catch (...) {
    ShowError(window, L"Caught exception during browser creation");
  }
}

namespace {

INT_PTR HandleDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is read before the switch, so on WM_INITDIALOG it is not yet set; that message
  // takes the state from lParam instead.
  auto* state = reinterpret_cast<LoginDialogState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG:
      // Storing the state in the window's user data lets every later message find it.
      SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
      InitLoginDialog(reinterpret_cast<LoginDialogState*>(lParam), window);
      return TRUE;
    case WM_SIZE:
      LoginBrowserHost::ResizeLoginBrowsers(window);
      return TRUE;
    case WM_CLOSE:
      CloseDialog(state, window);
      return TRUE;
    case WM_DESTROY:
      // Also when the browser does not exist yet: it is closed as it arrives.
      LoginBrowserHost::CloseLoginBrowsers();
      // Only the state's current dialog is unregistered and cleared.
      if (state && state->dialog == window) {
        GetCOREInterface()->UnRegisterDlgWnd(window);
        state->dialog = nullptr;
      }
      return TRUE;
    case WM_COMMAND:
      return TRUE;
    case WM_LOGIN_BROWSER_FAILED:
      // The window stays, empty, as after the other start-up failures.
      ShowError(window, wParam == TS_LAUNCH_FAILED ? L"Cannot start browser helper program"
                                                   : L"Browser helper program ended unexpectedly");
      return TRUE;
    case WM_LOGIN_PAGE_MESSAGE: {
      // Undo stays suspended while the page's text is handled.
      SuspendAll suspend(FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, FALSE);
      const auto* page = reinterpret_cast<const PageMessage*>(lParam);
      // Only the page text "success" dumps the cookies and closes the dialog; any other text is
      // ignored.
      if (page && page->text == L"success") {
        DumpCookiesToFile();
        CloseDialog(state, window);
      }
      suspend.Resume();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR LoginDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Each message number is written into the state's status text, and snprintf truncates it to the
  // buffer, before the message is handled.
  auto& status = LoginDialogState::Instance().statusText;
  std::snprintf(status, sizeof status, "Show Login Dialog - msg: %u", message);
  try {
    return HandleDialogMessage(window, message, wParam, lParam);
  } catch (...) {
    return FALSE;  // nothing leaves into the window manager
  }
}

}  // namespace ostrivel
