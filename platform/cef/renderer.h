#pragma once
// The renderer process's loop: pages from the browser process, frames, scripts, timers.
#include "cef_app.h"

namespace cefhost {

// Runs a renderer over descriptors 3 (from the browser) and 4 (to it) until the browser
// closes its end; returns the exit code.
int RunRenderer(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> commandLine);

}  // namespace cefhost
