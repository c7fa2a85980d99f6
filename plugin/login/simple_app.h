#pragma once
// The browser framework's application object in the 3ds Max process: names the helper program.
#include "cefsdk.h"

namespace ostrivel {

class SimpleApp : public CefApp, public CefBrowserProcessHandler {
 public:
  explicit SimpleApp(HMODULE module) : module_(module) {}

  void OnBeforeCommandLineProcessing(const CefString& processType,
                                     CefRefPtr<CefCommandLine> commandLine) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

 private:
  HMODULE module_;
  IMPLEMENT_REFCOUNTING(SimpleApp);
};

// The helper program beside the library whose file is `libraryPath`.
std::wstring HelperProgramBeside(const std::wstring& libraryPath);

}  // namespace ostrivel
