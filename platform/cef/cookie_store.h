#pragma once
// The browser's cookie store: Set-Cookie with the rules browsers apply (domain and path, the public
// suffix list, Secure cookies left alone by insecure origins, per-domain limits).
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
  int64_t creationUs = 0;  // unique within the store
  int64_t lastAccessUs = 0;
  bool hasExpires = false;
  int64_t expiresUs = 0;
};

class CookieStore {
 public:
  // The Set-Cookie header `header` as sent by `url`; false when the cookie was rejected.
  bool SetFromHeader(const Url& url, std::string_view header);
  // The Cookie header for a request to `url`; empty when no cookie applies. Sending counts as access.
  std::string HeaderFor(const Url& url);
  // Live cookies, longest path first, then the earliest created first.
  std::vector<StoredCookie> All();
  void Clear();
  // Deletes by name (empty: all) among the cookies `url` would be sent; all cookies when url is empty.
  void Delete(const std::string& url, const std::string& name);
  void DeleteExact(const std::string& name, const std::string& domain, const std::string& path);

 private:
  void DropExpired(int64_t nowUs);
  // A creation time after every earlier one, so that creation orders the cookies.
  int64_t NextCreation(int64_t nowUs);
  void Evict(const std::string& domainKey);
  std::mutex mutex_;
  std::vector<StoredCookie> cookies_;
  int64_t lastCreationUs_ = 0;
};

CookieStore& GlobalCookies();

// The registrable domain of `host` (its public suffix and one label more) by the distribution's
// public suffix list; empty for an address or a public suffix itself.
std::string RegistrableDomain(const std::string& host);

}  // namespace cefhost
