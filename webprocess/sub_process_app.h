#pragma once
// The application object of every helper process: binds the page functions in each frame.
#include <cstdint>
#include <map>

#include "cefsdk.h"
#include "javascript_event_handler.h"

namespace ostrivel {

class SubProcessApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source_process, CefRefPtr<CefProcessMessage> message) override;

 private:
  std::map<int64_t, CefRefPtr<JavaScriptEventHandler>> frameHandlers;
  IMPLEMENT_REFCOUNTING(SubProcessApp);
};

}  // namespace ostrivel
