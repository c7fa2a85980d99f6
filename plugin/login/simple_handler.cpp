// The login browser's client: browser list, closing, titles and page messages.
#include "login/simple_handler.h"

#include "login/login_dialog_state.h"

namespace ostrivel {
namespace {

// The current handler, held: only the slot's owner, under the lock, takes references from it.
std::mutex currentMutex;
CefRefPtr<SimpleHandler> current;

constexpr char kAnswerName[] = "setLastError";
constexpr wchar_t kInvalidPlugin[] = L"Invalid plugin";

}  // namespace

SimpleHandler::SimpleHandler(bool viewsMode, LoginDialogState* dialogState)
    : viewsMode_(viewsMode), dialogState_(dialogState) {
  CefRefPtr<SimpleHandler> older;  // let go after the lock: its last release may end it
  std::lock_guard lock(currentMutex);
  older.swap(current);
  current = this;
}

CefRefPtr<SimpleHandler> SimpleHandler::Current() {
  CefRefPtr<SimpleHandler> handler, gone;
  {
    std::lock_guard lock(currentMutex);
    // With one reference, the slot's, no one else can reach the handler to take another: the
    // count cannot change under the lock, and the handler has gone for everyone.
    if (current && current->HasOneRef())
      gone.swap(current);
    else
      handler = current;
  }
  return handler;
}

void SimpleHandler::StopBeingCurrent() {
  CefRefPtr<SimpleHandler> released;  // let go after the lock
  std::lock_guard lock(currentMutex);
  if (current == this) released.swap(current);
}

void SimpleHandler::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  if (!viewsMode_) SetHostWindowTitle(browser, title);
}

void SimpleHandler::SetHostWindowTitle(CefRefPtr<CefBrowser> browser, const CefString& title) {
  if (!browser || !browser->GetHost()) return;
  SetWindowTextW(browser->GetHost()->GetWindowHandle(), title.ToWString().c_str());
}

void SimpleHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  bool dialogGone;
  {
    std::lock_guard lock(mutex_);
    browsers_.push_back(browser);
    if (awaitingFirstBrowser_) {
      mainBrowser_ = browser;
      awaitingFirstBrowser_ = false;
    }
    dialogGone = closeRequested_;
  }
  // Its dialog went before it came: it goes at once.
  if (dialogGone) CefPostTask(TID_UI, base::BindOnce(&SimpleHandler::CloseBrowsers, this, true));
}

bool SimpleHandler::DoClose(CefRefPtr<CefBrowser>) {
  std::lock_guard lock(mutex_);
  closing_ = true;
  return false;
}

void SimpleHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefBrowser> released, lastMain;
  {
    std::lock_guard lock(mutex_);
    for (auto it = browsers_.begin(); it != browsers_.end(); ++it) {
      if ((*it)->IsSame(browser)) {
        released = *it;
        browsers_.erase(it);
        break;
      }
    }
    if (browsers_.empty()) lastMain.swap(mainBrowser_);
  }
  // References go outside the lock: a browser's last release may call back here.
}

void SimpleHandler::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode errorCode,
                                const CefString&, const CefString&) {
  if (errorCode == ERR_ABORTED) return;
  // Other failures: the browser shows what it shows; no page of our own.
}

void SimpleHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus status) {
  // Posted, not sent: the browser's thread does not wait for the user to read the box.
  if (!dialogState_ || CloseRequested()) return;
  if (const HWND dialog = dialogState_->dialog)
    PostMessageW(dialog, WM_LOGIN_BROWSER_FAILED, static_cast<WPARAM>(status), 0);
}

void SimpleHandler::CloseBrowsers(bool force) {
  {
    // Browsers that arrive later close as they come.
    std::lock_guard lock(mutex_);
    closeRequested_ = true;
  }
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&SimpleHandler::CloseBrowsers, this, force));
    return;
  }
  for (const auto& browser : CopyBrowserList())
    if (auto host = browser->GetHost()) host->CloseBrowser(force);
}

std::list<CefRefPtr<CefBrowser>> SimpleHandler::CopyBrowserList() {
  std::lock_guard lock(mutex_);
  return browsers_;
}

bool SimpleHandler::CloseRequested() {
  std::lock_guard lock(mutex_);
  return closeRequested_;
}

bool SimpleHandler::HasOpenMainBrowser() {
  std::lock_guard lock(mutex_);
  return !closing_ && mainBrowser_;
}

bool SimpleHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                             CefProcessId sourceProcess,
                                             CefRefPtr<CefProcessMessage> message) {
  bool result = false;
  try {
    std::wstring text;
    if (message) {
      const auto args = message->GetArgumentList();
      const size_t count = args ? args->GetSize() : 0;
      for (size_t i = 0; i < count; ++i) text += args->GetString(i).ToWString();
    }
    std::wstring reply;
    if (!dialogState_) {
      reply = kInvalidPlugin;
    } else if (!CloseRequested()) {
      // A page whose dialog is gone speaks to no dialog: the open one is another's.
      result = dialogState_->DeliverPageMessage(text.substr(0, text.find(L'\0')), &reply);
    }
    CefRefPtr<CefProcessMessage> answer = CefProcessMessage::Create(kAnswerName);
    answer->GetArgumentList()->SetSize(1);
    answer->GetArgumentList()->SetString(0, reply);
    if (frame) frame->SendProcessMessage(sourceProcess, answer);
  } catch (...) {
    // Nothing may leave into the framework; the result so far stands.
  }
  return dialogState_ ? result : false;
}

}  // namespace ostrivel
