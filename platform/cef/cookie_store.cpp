// Cookie parsing, matching, storage and eviction, by the rules browsers apply.
#include "cookie_store.h"

#include <libpsl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>

#include "text.h"

namespace cefhost {
namespace {

constexpr size_t kMaxCookieBytes = 4096;
constexpr size_t kMaxAttributeValueBytes = 1024;
// Per registrable domain: beyond the limit the store purges down to limit - purge.
constexpr size_t kDomainMaxCookies = 180;
constexpr size_t kDomainPurgeCookies = 30;
constexpr size_t kMaxCookies = 3300;
constexpr size_t kPurgeCookies = 300;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

using ostrivel::Lower;
using ostrivel::Trim;

// A control character anywhere refuses the cookie; a tab only between the parts.
bool HasControl(std::string_view s, bool tabsToo) {
  return std::any_of(s.begin(), s.end(), [tabsToo](unsigned char c) {
    return (c < 0x20 && (c != '\t' || tabsToo)) || c == 0x7f;
  });
}

// The name prefixes that bind a cookie to a secure origin ("__Secure-") and also to its host and
// every path ("__Host-"), and SameSite=None, which browsers take only on Secure cookies.
bool PrefixAndSameSiteAllow(const StoredCookie& c, bool domainSet, bool pathSet, bool sameSiteNone) {
  const std::string name = Lower(c.name);
  if (name.rfind("__secure-", 0) == 0 && !c.secure) return false;
  if (name.rfind("__host-", 0) == 0 && (!c.secure || domainSet || !pathSet || c.path != "/")) return false;
  return !sameSiteNone || c.secure;
}

// "Wdy, DD Mon YYYY HH:MM:SS GMT" and its common variants.
bool ParseExpires(const std::string& text, int64_t& us) {
  static const char* const kFormats[] = {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S",
                                         "%a, %d-%b-%y %H:%M:%S", "%a %b %d %H:%M:%S %Y"};
  for (const char* f : kFormats) {
    std::tm tm{};
    if (strptime(text.c_str(), f, &tm)) {
      us = static_cast<int64_t>(timegm(&tm)) * 1000000;
      return true;
    }
  }
  return false;
}

// The request path's directory: the default path of a cookie without a usable Path.
std::string DefaultPath(const std::string& requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return "/";
  const size_t last = requestPath.rfind('/');
  return last == 0 ? "/" : requestPath.substr(0, last);
}

std::string_view Bare(std::string_view domain) {
  return !domain.empty() && domain.front() == '.' ? domain.substr(1) : domain;
}

bool DomainMatches(const StoredCookie& c, std::string_view host) {
  if (c.hostOnly) return host == c.domain;
  const std::string_view bare = Bare(c.domain);
  return host == bare ||
         (host.size() > c.domain.size() && host.compare(host.size() - c.domain.size(), std::string::npos, c.domain) == 0);
}

bool PathMatches(const std::string& cookiePath, const std::string& requestPath) {
  if (requestPath.rfind(cookiePath, 0) != 0) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
         requestPath[cookiePath.size()] == '/';
}

bool Applies(const StoredCookie& c, const Url& url) {
  return DomainMatches(c, url.host) && PathMatches(c.path, url.path) &&
         (!c.secure || url.scheme == "https");
}

// Longest path first, then the earliest created.
bool VisitOrder(const StoredCookie& a, const StoredCookie& b) {
  if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
  return a.creationUs < b.creationUs;
}

// The domain the cookie may be set for, as browsers decide it: "" refused, else the host
// (host-only) or "." + the attribute's domain.
std::string CookieDomain(const Url& url, std::string domainAttr, bool& hostOnly) {
  hostOnly = true;
  if (!domainAttr.empty() && domainAttr.front() == '.') domainAttr.erase(0, 1);
  if (domainAttr.empty() || (url.HostIsAddress() && domainAttr == url.host)) return url.host;
  const std::string hostDomain = RegistrableDomain(url.host);
  // Addresses and public suffixes set host cookies only, and only by naming themselves.
  if (hostDomain.empty()) return domainAttr == url.host ? url.host : std::string();
  if (RegistrableDomain(domainAttr) != hostDomain) return std::string();
  const bool covers = url.host == domainAttr ||
                      (url.host.size() > domainAttr.size() &&
                       url.host.compare(url.host.size() - domainAttr.size(), std::string::npos, domainAttr) == 0 &&
                       url.host[url.host.size() - domainAttr.size() - 1] == '.');
  if (!covers) return std::string();
  hostOnly = false;
  return "." + domainAttr;
}

// The key the per-domain limit counts by.
std::string DomainKey(const StoredCookie& c) {
  const std::string bare(Bare(c.domain));
  const std::string registrable = RegistrableDomain(bare);
  return registrable.empty() ? bare : registrable;
}

// Deletes `excess` cookies of `pick` (indexes into `cookies`): insecure ones first, then secure
// ones, each the least recently used first.
void Purge(std::vector<StoredCookie>& cookies, std::vector<size_t> pick, size_t excess) {
  std::sort(pick.begin(), pick.end(), [&](size_t a, size_t b) {
    if (cookies[a].secure != cookies[b].secure) return !cookies[a].secure;
    return cookies[a].lastAccessUs < cookies[b].lastAccessUs;
  });
  pick.resize(std::min(excess, pick.size()));
  std::sort(pick.begin(), pick.end(), std::greater<>());
  for (size_t i : pick) cookies.erase(cookies.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace

std::string RegistrableDomain(const std::string& host) {
  if (IsAddress(host)) return std::string();
  // The distribution's list when it is newer than the one built into the library.
  static const psl_ctx_t* const list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  const char* registrable = list ? psl_registrable_domain(list, host.c_str()) : nullptr;
  return registrable ? std::string(registrable) : std::string();
}

bool CookieStore::SetFromHeader(const Url& url, std::string_view header) {
  if (header.size() > kMaxCookieBytes || HasControl(header, false)) return false;
  StoredCookie c;
  const size_t semi = header.find(';');
  const std::string_view pair = header.substr(0, semi);
  const size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return false;
  c.name = Trim(pair.substr(0, eq));
  c.value = Trim(pair.substr(eq + 1));
  if (c.name.empty() || HasControl(c.name, true) || HasControl(c.value, true)) return false;

  std::string domainAttr;
  bool domainSet = false;
  bool pathSet = false;
  bool sameSiteNone = false;
  bool maxAgeSet = false;
  std::string_view attrs = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
  while (!attrs.empty()) {
    const size_t next = attrs.find(';');
    const std::string_view attr = attrs.substr(0, next);
    attrs = next == std::string_view::npos ? std::string_view() : attrs.substr(next + 1);
    const size_t aeq = attr.find('=');
    const std::string key = Lower(Trim(attr.substr(0, aeq)));
    const std::string val(aeq == std::string_view::npos ? std::string_view() : Trim(attr.substr(aeq + 1)));
    if (HasControl(key, true) || HasControl(val, true)) return false;
    if (val.size() > kMaxAttributeValueBytes) continue;
    if (key == "domain") {
      domainAttr = Lower(val);
      domainSet = true;
    } else if (key == "path") {
      if (!val.empty() && val.front() == '/') {
        c.path = val;
        pathSet = true;
      }
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "httponly") {
      c.httpOnly = true;
    } else if (key == "samesite") {
      sameSiteNone = Lower(val) == "none";
    } else if (key == "max-age") {
      char* end = nullptr;
      const long long seconds = std::strtoll(val.c_str(), &end, 10);
      if (!val.empty() && end && *end == '\0') {
        maxAgeSet = true;
        c.hasExpires = true;
        const long long capped = std::clamp(seconds, -1LL, 400LL * 24 * 3600);
        c.expiresUs = seconds <= 0 ? 0 : NowUs() + capped * 1000000;
      }
    } else if (key == "expires" && !maxAgeSet) {
      int64_t us = 0;
      if (ParseExpires(val, us)) {
        c.hasExpires = true;
        c.expiresUs = us;
      }
    }
  }
  if (!pathSet) c.path = DefaultPath(url.path);
  if (!PrefixAndSameSiteAllow(c, domainSet, pathSet, sameSiteNone)) return false;
  const bool secureOrigin = url.scheme == "https";
  if (c.secure && !secureOrigin) return false;
  c.domain = CookieDomain(url, domainAttr, c.hostOnly);
  if (c.domain.empty()) return false;

  const int64_t now = NowUs();
  std::lock_guard lock(mutex_);
  DropExpired(now);
  // An insecure origin leaves Secure cookies alone: it may not overwrite, shadow or delete one
  // of the same name whose domain and path the new cookie would cover.
  if (!secureOrigin) {
    for (const auto& o : cookies_)
      if (o.secure && o.name == c.name && (DomainMatches(c, Bare(o.domain)) || DomainMatches(o, Bare(c.domain))) &&
          PathMatches(o.path, c.path))
        return false;
  }
  auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const StoredCookie& o) {
    return o.name == c.name && o.domain == c.domain && o.path == c.path;
  });
  const bool expired = c.hasExpires && c.expiresUs <= now;
  if (expired) {
    if (same != cookies_.end()) cookies_.erase(same);
    return true;
  }
  // A cookie set again with the same value keeps its creation time; a new value is a new cookie.
  c.creationUs = same != cookies_.end() && same->value == c.value ? same->creationUs : NextCreation(now);
  c.lastAccessUs = now;
  if (same != cookies_.end()) cookies_.erase(same);
  const std::string key = DomainKey(c);
  cookies_.push_back(std::move(c));
  Evict(key);
  return true;
}

void CookieStore::Evict(const std::string& domainKey) {
  std::vector<size_t> ofDomain;
  for (size_t i = 0; i < cookies_.size(); ++i)
    if (DomainKey(cookies_[i]) == domainKey) ofDomain.push_back(i);
  if (ofDomain.size() > kDomainMaxCookies) {
    const size_t excess = ofDomain.size() - (kDomainMaxCookies - kDomainPurgeCookies);
    Purge(cookies_, std::move(ofDomain), excess);
  }
  if (cookies_.size() > kMaxCookies) {
    std::vector<size_t> all(cookies_.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    const size_t excess = cookies_.size() - (kMaxCookies - kPurgeCookies);
    Purge(cookies_, std::move(all), excess);
  }
}

int64_t CookieStore::NextCreation(int64_t nowUs) {
  lastCreationUs_ = std::max(nowUs, lastCreationUs_ + 1);
  return lastCreationUs_;
}

std::string CookieStore::HeaderFor(const Url& url) {
  std::vector<StoredCookie*> send;
  std::lock_guard lock(mutex_);
  const int64_t now = NowUs();
  DropExpired(now);
  for (auto& c : cookies_)
    if (Applies(c, url)) send.push_back(&c);
  std::sort(send.begin(), send.end(), [](const StoredCookie* a, const StoredCookie* b) { return VisitOrder(*a, *b); });
  std::string header;
  for (auto* c : send) {
    if (!header.empty()) header += "; ";
    header += c->name + "=" + c->value;
    c->lastAccessUs = now;
  }
  return header;
}

std::vector<StoredCookie> CookieStore::All() {
  std::lock_guard lock(mutex_);
  DropExpired(NowUs());
  std::vector<StoredCookie> all = cookies_;
  std::sort(all.begin(), all.end(), VisitOrder);
  return all;
}

void CookieStore::Clear() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

void CookieStore::Delete(const std::string& url, const std::string& name) {
  const auto parsed = url.empty() ? std::nullopt : ParseUrl(url);
  if (!url.empty() && !parsed) return;
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const StoredCookie& c) {
    return (name.empty() || c.name == name) && (!parsed || Applies(c, *parsed));
  });
}

void CookieStore::DeleteExact(const std::string& name, const std::string& domain, const std::string& path) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const StoredCookie& c) { return c.name == name && c.domain == domain && c.path == path; });
}

void CookieStore::DropExpired(int64_t nowUs) {
  std::erase_if(cookies_, [&](const StoredCookie& c) { return c.hasExpires && c.expiresUs <= nowUs; });
}

CookieStore& GlobalCookies() {
  static CookieStore* store = new CookieStore();  // lives as long as the process
  return *store;
}

}  // namespace cefhost
