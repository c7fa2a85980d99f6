#pragma once
// The login browser's client: keeps its browser windows and hands page messages to the dialog.
#include <list>
#include <mutex>

#include "cefsdk.h"

namespace ostrivel {

class LoginDialogState;

class SimpleHandler : public CefClient,
                      public CefDisplayHandler,
                      public CefLifeSpanHandler,
                      public CefLoadHandler,
                      public CefRequestHandler {
 public:
  // The newest handler is current: the current slot holds a reference to it, so a current
  // handler never goes on another thread while someone looks it up.
  SimpleHandler(bool viewsMode, LoginDialogState* dialogState);

  // The current handler with a reference of its own; null when there is none. One that nothing
  // but the slot holds any more has gone: the slot lets it go.
  static CefRefPtr<SimpleHandler> Current();
  // Its dialog is done with it (or never got a browser): it stops being current, unless a newer
  // handler already is. Its browsers keep it while they close.
  void StopBeingCurrent();

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override;

  // The helper program did not start, or its renderer ended: the dialog says so.
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;

  // Closes every listed browser on the UI thread (posts itself there from elsewhere), and every
  // browser of this handler that is still to come, as it comes.
  void CloseBrowsers(bool force);
  std::list<CefRefPtr<CefBrowser>> CopyBrowserList();
  // The dialog asked for the browsers to close: its page messages reach no dialog any more.
  bool CloseRequested();
  // Not closing and a main browser: what the dialog's open test asks.
  bool HasOpenMainBrowser();
  static void SetHostWindowTitle(CefRefPtr<CefBrowser> browser, const CefString& title);

 private:
  const bool viewsMode_;
  // The list changes on the UI thread, the close request comes from the dialog's: both under the lock.
  std::mutex mutex_;
  std::list<CefRefPtr<CefBrowser>> browsers_;
  bool closing_ = false;
  CefRefPtr<CefBrowser> mainBrowser_;
  bool awaitingFirstBrowser_ = true;
  bool closeRequested_ = false;
  LoginDialogState* const dialogState_;
  IMPLEMENT_REFCOUNTING(SimpleHandler);
};

}  // namespace ostrivel
