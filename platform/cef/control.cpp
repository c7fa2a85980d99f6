// The CefHost_ control surface.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "browser_process.h"
#include "cefhost_control.h"
#include "cookie_store.h"

namespace {

using cefhost::TheHost;

// Copies at most size - 1 bytes and always ends `out` with a NUL when `out` is non-null and size >
// 0. The return value is the full length, capped at INT_MAX, so a caller can spot a cut and retry
// with a bigger buffer. For example, "hello" with size 3 writes "he" and returns 5. A null `out`
// or a size of 0 writes nothing and only reports the length.
int WriteOut(const std::string& text, char* out, int size) {
  if (out && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return static_cast<int>(std::min<size_t>(text.size(), 0x7fffffff));
}

}  // namespace

// A negative count is stored as 0.
CEFHOST_CONTROL void CefHost_RefuseNextCreations(int count) {
  std::lock_guard lock(TheHost().mutex);
  TheHost().refuseCreations = std::max(0, count);
}

CEFHOST_CONTROL void CefHost_FailInitialize(int fail) {
  std::lock_guard lock(TheHost().mutex);
  TheHost().failInitialize = fail != 0;
}

CEFHOST_CONTROL void CefHost_OfferNoCookieManager(int none) {
  std::lock_guard lock(TheHost().mutex);
  TheHost().noCookieManager = none != 0;
}

// Turning holding on leaves the queue as it is. Turning it off swaps the held closes out under the
// mutex and posts them to the UI queue only after the lock is released.
CEFHOST_CONTROL void CefHost_HoldCloses(int hold) {
  std::vector<std::function<void()>> release;
  {
    std::lock_guard lock(TheHost().mutex);
    TheHost().holdCloses = hold != 0;
    if (!hold) release.swap(TheHost().heldCloses);
  }
  for (auto& go : release) TheHost().ui.Post(std::move(go));
}

CEFHOST_CONTROL int CefHost_IsInitialized(void) {
  std::lock_guard lock(TheHost().mutex);
  return TheHost().initialized ? 1 : 0;
}

// -1 means no settings were recorded, which keeps it apart from recorded but empty settings (0).
CEFHOST_CONTROL int CefHost_Settings(char* out, int size) {
  std::string text;
  {
    std::lock_guard lock(TheHost().mutex);
    if (!TheHost().haveSettings) return -1;
    text = TheHost().settingsText;
  }
  return WriteOut(text, out, size);
}

CEFHOST_CONTROL int CefHost_CommandLine(char* out, int size) {
  std::string text;
  {
    std::lock_guard lock(TheHost().mutex);
    text = TheHost().commandLineText;
  }
  return WriteOut(text, out, size);
}

// Takes references under the lock and asks Created() outside it. The count includes browsers past
// `max`, and `ids` may be null, so a caller can learn the needed size first.
CEFHOST_CONTROL int CefHost_ListBrowsers(int* ids, int max) {
  std::vector<CefRefPtr<cefhost::BrowserImpl>> browsers;
  {
    std::lock_guard lock(TheHost().mutex);
    for (const auto& [id, b] : TheHost().browsers) browsers.push_back(b);
  }
  int count = 0;
  for (const auto& b : browsers) {
    if (!b->Created()) continue;
    if (ids && count < max) ids[count] = b->GetIdentifier();
    ++count;
  }
  return count;
}

// Waits on `changed` until the browser's load count reaches `loads`, the browser disappears, or
// the time runs out; a negative time-out checks once. It returns 1 only when the wait succeeded
// and the browser still exists, so a browser that closed returns 0.
CEFHOST_CONTROL int CefHost_WaitForLoads(int browser, int loads, int timeoutMs) {
  auto& h = TheHost();
  std::unique_lock lock(h.mutex);
  return h.changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [&] {
    const auto it = h.browsers.find(browser);
    return it == h.browsers.end() || it->second->Loads() >= loads;
  }) && h.browsers.count(browser) ? 1 : 0;
}

// Succeeds only when both the browsers and the renderer links are empty.
CEFHOST_CONTROL int CefHost_WaitForNoBrowsers(int timeoutMs) {
  auto& h = TheHost();
  std::unique_lock lock(h.mutex);
  return h.changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                            [&] { return h.browsers.empty() && h.links.empty(); })
             ? 1
             : 0;
}

// Returns the total frame count even when `max` is smaller. An unknown browser gives 0.
CEFHOST_CONTROL int CefHost_ListFrames(int browser, long long* ids, int max) {
  const auto b = cefhost::FindBrowser(browser);
  if (!b) return 0;
  std::vector<int64_t> frames;
  b->GetFrameIdentifiers(frames);
  for (int i = 0; ids && i < max && i < static_cast<int>(frames.size()); ++i) ids[i] = frames[i];
  return static_cast<int>(frames.size());
}

CEFHOST_CONTROL int CefHost_RunScript(int browser, long long frame, const char* script, char* out, int size,
                                      int timeoutMs) {
  // Clears `out` first so that every early return leaves an empty string.
  WriteOut("", out, size);
  if (!script) return -1;
  cefhost::Wire w;
  w.kind = cefhost::Kind::RunScript;
  w.frame = frame;
  w.text = script;
  std::string text;
  const bool ok = cefhost::Request(browser, std::move(w), timeoutMs, text);
  // -1 means no script, or a failure with no text. -2 means a failure with text, which is still
  // copied out. Otherwise the result is the text's length.
  if (!ok && text.empty()) return -1;
  const int length = WriteOut(text, out, size);
  return ok ? length : -2;
}

CEFHOST_CONTROL int CefHost_ReloadFrame(int browser, long long frame, int timeoutMs) {
  cefhost::Wire w;
  w.kind = cefhost::Kind::ReloadFrame;
  w.frame = frame;
  std::string text;
  // The reply text is discarded; only success is reported.
  return cefhost::Request(browser, std::move(w), timeoutMs, text) ? 1 : 0;
}

// -1 for an unknown browser. Otherwise returns the backlog's entry count, and its byte size goes
// through `bytes` when that is non-null.
CEFHOST_CONTROL int CefHost_UiBacklog(int browser, long long* bytes) {
  const auto b = cefhost::FindBrowser(browser);
  if (!b) return -1;
  if (bytes) *bytes = static_cast<long long>(b->Backlog()->Bytes());
  return static_cast<int>(b->Backlog()->Count());
}

CEFHOST_CONTROL int CefHost_RendererPid(int browser) {
  const auto b = cefhost::FindBrowser(browser);
  const auto link = b ? b->Link() : nullptr;
  // -1 when the browser is unknown, has no link, or its link is gone.
  return link && !link->Gone() ? static_cast<int>(link->pid()) : -1;
}

CEFHOST_CONTROL int CefHost_SetCookie(const char* url, const char* setCookie) {
  if (!url || !setCookie) return 0;
  const auto parsed = cefhost::ParseUrl(url);
  // 0 for null input, an unparsable URL, or a cookie the store refuses.
  return parsed && cefhost::GlobalCookies().SetFromHeader(*parsed, setCookie) ? 1 : 0;
}

// One line per cookie, "name\tvalue\tdomain\tpath\n", in All()'s order: longest path first, then
// the earliest created.
CEFHOST_CONTROL int CefHost_Cookies(char* out, int size) {
  std::string text;
  for (const auto& c : cefhost::GlobalCookies().All())
    text += c.name + "\t" + c.value + "\t" + c.domain + "\t" + c.path + "\n";
  return WriteOut(text, out, size);
}

CEFHOST_CONTROL void CefHost_ClearCookies(void) { cefhost::GlobalCookies().Clear(); }

CEFHOST_CONTROL int CefHost_LiveRenderers(void) {
  std::lock_guard lock(TheHost().mutex);
  return static_cast<int>(TheHost().links.size());
}

CEFHOST_CONTROL void* CefHost_BrowserWindow(int browser) {
  const auto b = cefhost::FindBrowser(browser);
  return b ? static_cast<void*>(b->GetWindowHandle()) : nullptr;
}

// 1 means the close was requested, not that the browser has closed.
CEFHOST_CONTROL int CefHost_CloseBrowser(int browser, int force) {
  const auto b = cefhost::FindBrowser(browser);
  if (!b) return 0;
  b->CloseBrowser(force != 0);
  return 1;
}

CEFHOST_CONTROL int CefHost_OpenPopup(int browser, const char* url) {
  const auto b = cefhost::FindBrowser(browser);
  const auto client = b ? b->GetClient() : nullptr;
  if (!client || !url) return 0;
  CefWindowInfo info;
  // A popup with no parent window and an empty title, opened through the existing browser's
  // client.
  info.SetAsPopup(nullptr, "");
  return cefhost::OpenBrowser(client, url, info, true) ? 1 : 0;
}
