#pragma once
// The browser stand-in's control surface for tests, the demo and Python (ctypes): plain C calls.
// Texts are written into (out, size) as NUL-terminated UTF-8, cut to fit; calls return the full
// length, so a caller can measure with a null buffer.
#include <stdint.h>

#define CEFHOST_CONTROL extern "C" __attribute__((visibility("default")))

// The next `count` CefBrowserHost::CreateBrowser calls return false.
CEFHOST_CONTROL void CefHost_RefuseNextCreations(int count);
// Non-zero: CefInitialize returns false (and starts nothing) until told otherwise.
CEFHOST_CONTROL void CefHost_FailInitialize(int fail);
// Non-zero: CefCookieManager::GetGlobalManager returns null.
CEFHOST_CONTROL void CefHost_OfferNoCookieManager(int none);
// Non-zero: a browser's close waits before it begins on the UI thread, as a slow close would,
// until this is called with 0, which lets the waiting closes go on; so does the end of a browser
// whose window went with its parent (the browser stays listed and its page stays until then).
CEFHOST_CONTROL void CefHost_HoldCloses(int hold);

// 1 while the framework is initialised.
CEFHOST_CONTROL int CefHost_IsInitialized(void);
// The settings CefInitialize was given, one "name=value" line each; -1 before any CefInitialize.
CEFHOST_CONTROL int CefHost_Settings(char* out, int size);
// The browser process's command line after OnBeforeCommandLineProcessing, as one text.
CEFHOST_CONTROL int CefHost_CommandLine(char* out, int size);

// Identifiers of the browsers from OnAfterCreated until they are gone (OnBeforeClose has run
// and the client is let go), oldest first; returns the count.
CEFHOST_CONTROL int CefHost_ListBrowsers(int* ids, int max);
// Waits until browser `id` has finished `loads` page loads (failed ones count); 1 yes, 0 no.
CEFHOST_CONTROL int CefHost_WaitForLoads(int browser, int loads, int timeoutMs);
// The frames of a browser, main frame first, then in the order they were created.
CEFHOST_CONTROL int CefHost_ListFrames(int browser, long long* ids, int max);
// Runs `script` in the frame's current context and writes its result as text. Returns the
// length; -1 when the frame, its renderer or the answer is missing (timeout); -2 when the
// script threw (out then holds the error).
CEFHOST_CONTROL int CefHost_RunScript(int browser, long long frame, const char* script, char* out,
                                      int size, int timeoutMs);
// A new script context for the frame (same identifier, same page text); 1 done, 0 not.
CEFHOST_CONTROL int CefHost_ReloadFrame(int browser, long long frame, int timeoutMs);
// The browser's window (GetWindowHandle of its host); null when it has none.
CEFHOST_CONTROL void* CefHost_BrowserWindow(int browser);
// Opens `url` in a pop-up of the browser, as the page's window.open would: a new top-level
// browser with the same client (its OnBeforePopup is not asked here); 1 when asked for.
CEFHOST_CONTROL int CefHost_OpenPopup(int browser, const char* url);
// Closes the browser as the framework does on its own, as after the page's window.close():
// CloseBrowser(force), so that the client's DoClose is asked; 1 when the browser is listed.
CEFHOST_CONTROL int CefHost_CloseBrowser(int browser, int force);
// Waits until no browser is listed and every renderer has ended and been let go (see
// CefHost_LiveRenderers); 1 yes, 0 when the time ran out.
CEFHOST_CONTROL int CefHost_WaitForNoBrowsers(int timeoutMs);
// Records of the browser's renderer waiting for the UI thread (at most 1024 or 8 MB; beyond, the
// renderer waits), their bytes in `bytes` when not null; -1 for no such browser.
CEFHOST_CONTROL int CefHost_UiBacklog(int browser, long long* bytes);
// Process id of the browser's renderer; -1 when none.
CEFHOST_CONTROL int CefHost_RendererPid(int browser);
// Renderer processes started and not yet ended, reaped and let go of (pipes closed, the threads
// that served them joined), of all browsers, closed ones included.
CEFHOST_CONTROL int CefHost_LiveRenderers(void);

// Stores a cookie as if `url` had answered with the Set-Cookie header `setCookie`; 1 stored.
CEFHOST_CONTROL int CefHost_SetCookie(const char* url, const char* setCookie);
// The cookie store in the order the cookie manager visits it (longest path first, then the
// earliest created), one "name\tvalue\tdomain\tpath\n" line per cookie.
CEFHOST_CONTROL int CefHost_Cookies(char* out, int size);
CEFHOST_CONTROL void CefHost_ClearCookies(void);

