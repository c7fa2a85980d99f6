#pragma once
// Cookies, the global cookie manager and its visitor.
#include "cef_base.h"

struct cef_time_t {
  int64_t val;  // microseconds since the Unix epoch; 0 when unset
};

struct cef_cookie_t {
  cef_string_t name;
  cef_string_t value;
  cef_string_t domain;  // ".example.com" for a domain cookie, the host for a host-only one
  cef_string_t path;
  int secure;
  int httponly;
  cef_time_t creation;
  cef_time_t last_access;
  int has_expires;
  cef_time_t expires;
};

struct CefCookieTraits {
  using struct_type = cef_cookie_t;
  static constexpr cef_string_t cef_cookie_t::*kStrings[] = {&cef_cookie_t::name, &cef_cookie_t::value,
                                                             &cef_cookie_t::domain, &cef_cookie_t::path};
  static void Init(struct_type*) {}
};
using CefCookie = CefStructBase<CefCookieTraits>;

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

  // The visitor runs later, on the UI thread: longest path first, then the earliest created.
  virtual bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) = 0;
  virtual bool DeleteCookies(const CefString& url, const CefString& cookie_name,
                             CefRefPtr<CefCompletionCallback> callback) = 0;
};
