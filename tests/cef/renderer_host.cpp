// A browser process for the renderer tests: opens the page given as its argument, prints the
// renderer's process id once the page sends a message, then waits to be killed.
#include <unistd.h>

#include <cstdio>

#include "cefhost_control.h"
#include "cefsdk.h"

namespace {

class PidReporter : public CefClient {
 public:
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, CefProcessId,
                                CefRefPtr<CefProcessMessage>) override {
    std::printf("%d\n", CefHost_RendererPid(browser->GetIdentifier()));
    std::fflush(stdout);
    return true;
  }
  IMPLEMENT_REFCOUNTING(PidReporter);
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  CefString(&settings.browser_subprocess_path) = OSTRIVEL_BIN_DIR "/max_ostrivel_webprocess";
  if (!CefInitialize(CefMainArgs(), settings, nullptr, nullptr)) return 3;
  CefWindowInfo info;
  info.SetAsWindowless(nullptr);
  if (!CefBrowserHost::CreateBrowser(info, new PidReporter(), argv[1], CefBrowserSettings(), nullptr, nullptr))
    return 4;
  for (;;) pause();
}
