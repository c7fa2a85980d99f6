// Binding the page functions per frame, and the browser's "setLastError" answers.
#include "sub_process_app.h"

namespace ostrivel {

// Each new JavaScript context binds both functions to the single handler kept for its frame
// identifier.
void SubProcessApp::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context ? context->GetGlobal() : nullptr;
  if (!global || !frame) return;
  const int64_t id = frame->GetIdentifier();
  auto entry = frameHandlers.find(id);
  // A later context of the same frame (a reload) keeps the handler and its text.
  if (entry == frameHandlers.end()) entry = frameHandlers.emplace(id, new JavaScriptEventHandler(frame)).first;
  // Both functions share one handler, which tells them apart by the name passed to Execute.
  for (const char* name : {"HandleEventFunc", "HandleEventFuncGetLastError"}) {
    CefRefPtr<CefV8Value> function = CefV8Value::CreateFunction(name, entry->second);
    global->SetValue(name, function, V8_PROPERTY_ATTRIBUTE_NONE);
  }
}

bool SubProcessApp::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefProcessId,
                                             CefRefPtr<CefProcessMessage> message) {
  if (!message) return false;
  std::wstring text;
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  // All list entries are joined in order without separators, so "a" and "b" give "ab".
  for (size_t i = 0; args && i < args->GetSize(); ++i) text += args->GetString(i).ToWString();
  // Only setLastError for a frame that has a handler is taken; any other message returns false and
  // stays unhandled.
  if (message->GetName() != CefString(L"setLastError") || !frame) return false;
  const auto entry = frameHandlers.find(frame->GetIdentifier());
  if (entry == frameHandlers.end() || !entry->second) return false;
  entry->second->StoreLastError(text);
  return true;
}

}  // namespace ostrivel
