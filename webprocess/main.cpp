// max_ostrivel_webprocess: the browser's sub-process program.
#include "cefsdk.h"
#include "sub_process_app.h"

int main(int, char**, char**) {
  CefMainArgs mainArgs(GetModuleHandleW(nullptr));
  CefRefPtr<ostrivel::SubProcessApp> app(new ostrivel::SubProcessApp());
  // Runs the process role given on the command line and returns its exit code.
  const int exitCode = CefExecuteProcess(mainArgs, app, nullptr);
  app = nullptr;
  return exitCode;
}
