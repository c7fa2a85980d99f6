#pragma once
// Cookies, the global cookie manager and its visitor.
#include "cef_base.h"

struct cef_time_t {
  int64_t val = 0;  // microseconds since the Unix epoch; 0 when unset
};

struct CefCookie {
  cef_string_t name;
  cef_string_t value;
  cef_string_t domain;  // ".example.com" for a domain cookie, the host for a host-only one
  cef_string_t path;
  int secure = 0;
  int httponly = 0;
  cef_time_t creation;
  cef_time_t last_access;
  int has_expires = 0;
  cef_time_t expires;
};

class CefCompletionCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnComplete() = 0;
};

class CefCookieVisitor : public virtual CefBaseRefCounted {
 public:
  // Once per cookie on the UI thread; false stops the visit.
  virtual bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) = 0;
};

class CEFHOST_API CefCookieManager : public virtual CefBaseRefCounted {
 public:
  // The store of all browsers; null before CefInitialize (or when the stand-in is told to offer none).
  static CefRefPtr<CefCookieManager> GetGlobalManager(CefRefPtr<CefCompletionCallback> callback);

  // The visitor runs later, on the UI thread, in the order the cookies were first set.
  virtual bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) = 0;
  virtual bool DeleteCookies(const CefString& url, const CefString& cookie_name,
                             CefRefPtr<CefCompletionCallback> callback) = 0;
};
