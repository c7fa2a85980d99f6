#pragma once
// Browsers, their hosts and frames, and what a browser is created with.
#include <vector>

#include "cef_base.h"
#include "cef_values.h"
#include "winapi.h"

class CefBrowser;
class CefBrowserHost;
class CefClient;
class CefV8Context;

using CefWindowHandle = HWND;

struct cef_rect_t {
  int x, y, width, height;
};
struct CefRect : cef_rect_t {
  CefRect() : cef_rect_t{} {}
  CefRect(int x_, int y_, int w, int h) : cef_rect_t{x_, y_, w, h} {}
};

struct cef_window_info_t {
  uint32_t ex_style;
  cef_string_t window_name;
  uint32_t style;
  cef_rect_t bounds;
  CefWindowHandle parent_window;
  void* menu;
  int windowless_rendering_enabled;
  CefWindowHandle window;
};

struct CefWindowInfoTraits {
  using struct_type = cef_window_info_t;
  static constexpr cef_string_t cef_window_info_t::*kStrings[] = {&cef_window_info_t::window_name};
  static void Init(struct_type*) {}
};

class CEFHOST_API CefWindowInfo : public CefStructBase<CefWindowInfoTraits> {
 public:
  // A visible child window of `parent` with the given bounds.
  void SetAsChild(CefWindowHandle parent, const CefRect& windowBounds);
  // No window: the browser renders off screen; `parent` only places dialogs.
  void SetAsWindowless(CefWindowHandle parent);
  void SetAsPopup(CefWindowHandle parent, const CefString& windowName);
};

enum cef_state_t { STATE_DEFAULT = 0, STATE_ENABLED, STATE_DISABLED };

struct CefBrowserSettings {
  int windowless_frame_rate = 0;
  cef_state_t javascript = STATE_DEFAULT;
  cef_state_t javascript_access_clipboard = STATE_DEFAULT;
  cef_state_t local_storage = STATE_DEFAULT;
  cef_state_t webgl = STATE_DEFAULT;
  uint32_t background_color = 0;
};

class CefRequestContext : public virtual CefBaseRefCounted {};

class CEFHOST_API CefFrame : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsMain() = 0;
  virtual CefString GetName() = 0;
  virtual int64_t GetIdentifier() = 0;
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Renderer process only; null in the browser process.
  virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
  virtual void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) = 0;
};

class CEFHOST_API CefBrowser : public virtual CefBaseRefCounted {
 public:
  // Browser process only; null in a renderer.
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool IsLoading() = 0;
  virtual bool HasDocument() = 0;
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFrame(int64_t identifier) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<int64_t>& identifiers) = 0;
};

class CEFHOST_API CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  // Asks for a browser; it exists once OnAfterCreated has run on the UI thread. False: refused.
  static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                            const CefString& url, const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extra_info,
                            CefRefPtr<CefRequestContext> request_context);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual void CloseBrowser(bool force_close) = 0;
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
};
