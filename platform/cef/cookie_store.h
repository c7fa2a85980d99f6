#pragma once
// The browser's cookie store: Set-Cookie with the domain and path rules browsers apply.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "url.h"

namespace cefhost {

struct StoredCookie {
  std::string name, value;
  std::string domain;  // ".example.com" for a domain cookie; the host for a host-only one
  std::string path;
  bool hostOnly = true;
  bool secure = false;
  bool httpOnly = false;
  int64_t creationUs = 0;
  bool hasExpires = false;
  int64_t expiresUs = 0;
};

class CookieStore {
 public:
  // The Set-Cookie header `header` as sent by `url`; false when the cookie was rejected.
  bool SetFromHeader(const Url& url, std::string_view header);
  // The Cookie header for a request to `url`; empty when no cookie applies.
  std::string HeaderFor(const Url& url);
  // Live cookies in the order they were first set.
  std::vector<StoredCookie> All();
  void Clear();
  // Deletes by name (empty: all) among the cookies `url` would be sent; all cookies when url is empty.
  void Delete(const std::string& url, const std::string& name);
  void DeleteExact(const std::string& name, const std::string& domain, const std::string& path);

 private:
  void DropExpired(int64_t nowUs);
  std::mutex mutex_;
  std::vector<StoredCookie> cookies_;  // first-set order
};

CookieStore& GlobalCookies();

}  // namespace cefhost
