// Start-up of the browser framework in the 3ds Max process and the login browser's window.
#include "login/login_browser_host.h"

#include "cefsdk.h"
#include "login/simple_app.h"
#include "login/simple_handler.h"

namespace ostrivel {

int LoginBrowserHost::StartBrowserProcess(HMODULE module, int* exitCode, const std::wstring& cachePath) {
  CefEnableHighDPISupport();
  CefMainArgs mainArgs(module);
  CefRefPtr<SimpleApp> app(new SimpleApp(module));
  const int code = CefExecuteProcess(mainArgs, app.get(), nullptr);
  if (exitCode) *exitCode = code;
  if (code >= 0) return code;

  CefSettings settings;
  settings.no_sandbox = 1;
  // The framework runs its own UI thread; 3ds Max's message loop is left alone.
  settings.multi_threaded_message_loop = 1;
  CefString(&settings.cache_path) = cachePath;
  CefString(&settings.log_file) = "why.log";
  if (!CefInitialize(mainArgs, settings, app.get(), nullptr)) {
    MessageBoxW(nullptr, L"Error", L"Cannot initialize framework", MB_OK);
    return -1;
  }
  // The framework keeps the application object, and may call it, until the process ends: the code
  // behind it, this library's, stays as long, whoever unloads the library.
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(module), &pinned);
  return 0;
}

bool LoginBrowserHost::CreateLoginBrowser(HWND dialog, const std::wstring& url, LoginDialogState* state) {
  RECT rect{};
  GetClientRect(dialog, &rect);
  CefRefPtr<SimpleHandler> handler(new SimpleHandler(false, state));
  CefWindowInfo windowInfo;
  windowInfo.SetAsChild(dialog, CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
  CefBrowserSettings browserSettings;
  if (CefBrowserHost::CreateBrowser(windowInfo, handler.get(), url, browserSettings, nullptr, nullptr)) return true;
  // A refused handler dies with the local reference, leaving no current handler.
  handler->StopBeingCurrent();
  return false;
}

bool LoginBrowserHost::HasOpenLoginBrowser() {
  const auto handler = SimpleHandler::Current();
  return handler && handler->HasOpenMainBrowser();
}

void LoginBrowserHost::CloseLoginBrowsers() {
  const auto handler = SimpleHandler::Current();
  if (!handler) return;
  // The dialog is done with its handler: the browsers hold it while they close.
  handler->StopBeingCurrent();
  handler->CloseBrowsers(true);
}

void LoginBrowserHost::ResizeLoginBrowsers(HWND dialog) {
  const auto handler = SimpleHandler::Current();
  if (!handler) return;
  RECT rect{};
  GetClientRect(dialog, &rect);
  for (const auto& browser : handler->CopyBrowserList()) {
    const auto host = browser->GetHost();
    const HWND window = host ? host->GetWindowHandle() : nullptr;
    if (!window) continue;
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  }
}

}  // namespace ostrivel
