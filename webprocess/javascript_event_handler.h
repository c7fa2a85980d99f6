#pragma once
// The V8 handler behind both page functions of one frame, holding that frame's last-error text.
#include <mutex>
#include <string>

#include "cefsdk.h"

namespace ostrivel {

class JavaScriptEventHandler : public CefV8Handler {
 public:
  explicit JavaScriptEventHandler(CefRefPtr<CefFrame> frame);
  ~JavaScriptEventHandler() override;

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override;
  void StoreLastError(const std::wstring& text);

 private:
  std::wstring lastError;
  std::mutex lastErrorMutex;
  CefRefPtr<CefFrame> frame;
  IMPLEMENT_REFCOUNTING(JavaScriptEventHandler);
};

}  // namespace ostrivel
