// The global cookie manager over the browser's cookie store.
#include "browser_process.h"
#include "cef_cookie.h"
#include "cookie_store.h"

namespace cefhost {
namespace {

CefCookie ToCefCookie(const StoredCookie& c) {
  CefCookie out;
  CefString(&out.name) = c.name;
  CefString(&out.value) = c.value;
  CefString(&out.domain) = c.domain;
  CefString(&out.path) = c.path;
  out.secure = c.secure;
  out.httponly = c.httpOnly;
  out.creation.val = c.creationUs;
  out.last_access.val = c.creationUs;
  out.has_expires = c.hasExpires;
  out.expires.val = c.expiresUs;
  return out;
}

class CookieManagerImpl : public CefCookieManager {
 public:
  // Runs later on the UI queue over a snapshot from All(). This lets the visitor's deletions
  // remove cookies without shifting the indexes it is shown. The return value only says whether
  // the post succeeded.
  bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override {
    if (!visitor) return false;
    return TheHost().ui.Post([visitor] {
      const auto cookies = GlobalCookies().All();
      const int total = static_cast<int>(cookies.size());
      for (int i = 0; i < total; ++i) {
        bool remove = false;
        const bool more = visitor->Visit(ToCefCookie(cookies[i]), i, total, remove);
        if (remove) {
          GlobalCookies().DeleteExact(cookies[i].name, cookies[i].domain, cookies[i].path);
        }
        if (!more) break;
      }
    });
  }

  bool DeleteCookies(const CefString& url, const CefString& name, CefRefPtr<CefCompletionCallback> callback) override {
    // `url` and `name` are copied into strings because the lambda outlives the call. Empty values
    // follow Delete's rule: an empty name matches every cookie, and an empty URL matches all
    // cookies.
    return TheHost().ui.Post([url = url.ToString(), name = name.ToString(), callback] {
      GlobalCookies().Delete(url, name);
      if (callback) callback->OnComplete();
    });
  }

  IMPLEMENT_REFCOUNTING(CookieManagerImpl);
};

}  // namespace
}  // namespace cefhost

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(CefRefPtr<CefCompletionCallback> callback) {
  auto& h = cefhost::TheHost();
  {
    std::lock_guard lock(h.mutex);
    // No manager is returned before initialization or while the manager is turned off.
    if (!h.initialized || h.noCookieManager) return nullptr;
  }
  // Built once, on the first successful call, and never freed; every later call returns the same
  // manager. The callback's completion is posted to the UI queue.
  static CefRefPtr<CefCookieManager>* manager = new CefRefPtr<CefCookieManager>(new cefhost::CookieManagerImpl());
  if (callback) h.ui.Post([callback] { callback->OnComplete(); });
  return *manager;
}
