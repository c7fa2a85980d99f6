// The page functions HandleEventFunc and HandleEventFuncGetLastError.
#include "javascript_event_handler.h"

namespace ostrivel {

// Every handler starts as Idle, which the page reads until its first message is sent.
JavaScriptEventHandler::JavaScriptEventHandler(CefRefPtr<CefFrame> frame) : frame(frame) {
  std::lock_guard lock(lastErrorMutex);
  lastError = L"Idle";
}

JavaScriptEventHandler::~JavaScriptEventHandler() = default;

// The mutex is held for the whole call, so StoreLastError waits until Execute returns.
bool JavaScriptEventHandler::Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                                     CefRefPtr<CefV8Value>& retval, CefString&) {
  std::lock_guard lock(lastErrorMutex);
  if (name == "HandleEventFuncGetLastError") {
    retval = CefV8Value::CreateString(lastError);
    return true;
  }
  if (name == "HandleEventFunc") {
    // The first argument names the message; without a usable name nothing is sent.
    if (arguments.empty() || !arguments[0] || arguments[0]->GetStringValue().empty()) return false;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(arguments[0]->GetStringValue());
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    // Every argument after the name is copied as a string, and a null argument becomes an empty
    // string.
    args->SetSize(arguments.size() - 1);
    for (size_t i = 1; i < arguments.size(); ++i)
      args->SetString(i - 1, arguments[i] ? arguments[i]->GetStringValue() : CefString());
    if (!frame) return false;
    try {
      // Processing holds until the browser's answer arrives through StoreLastError.
      lastError = L"Processing";
      frame->SendProcessMessage(PID_BROWSER, message);
    } catch (...) {
    }
    return true;
  }
  // Other names also report success, leaving retval unset.
  return true;
}

void JavaScriptEventHandler::StoreLastError(const std::wstring& text) {
  std::lock_guard lock(lastErrorMutex);
  lastError = text;
}

}  // namespace ostrivel
