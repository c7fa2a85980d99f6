// Cookie parsing, matching and storage in first-set order.
#include "cookie_store.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

namespace cefhost {
namespace {

constexpr size_t kMaxCookieBytes = 4096;
constexpr size_t kMaxCookies = 3000;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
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

bool DomainMatches(const StoredCookie& c, const std::string& host) {
  if (c.hostOnly) return host == c.domain;
  const std::string bare = c.domain.substr(1);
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

}  // namespace

bool CookieStore::SetFromHeader(const Url& url, std::string_view header) {
  if (header.size() > kMaxCookieBytes) return false;
  StoredCookie c;
  const size_t semi = header.find(';');
  const std::string pair(header.substr(0, semi));
  const size_t eq = pair.find('=');
  if (eq == std::string::npos) return false;
  c.name = Trim(std::string_view(pair).substr(0, eq));
  c.value = Trim(std::string_view(pair).substr(eq + 1));
  if (c.name.empty()) return false;
  for (unsigned char ch : c.name + c.value)
    if (ch < 0x20 || ch == 0x7f) return false;

  std::string domainAttr;
  bool pathSet = false;
  bool maxAgeSet = false;
  std::string_view attrs = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
  while (!attrs.empty()) {
    const size_t next = attrs.find(';');
    const std::string_view attr = attrs.substr(0, next);
    attrs = next == std::string_view::npos ? std::string_view() : attrs.substr(next + 1);
    const size_t aeq = attr.find('=');
    const std::string key = Lower(Trim(attr.substr(0, aeq)));
    const std::string val = aeq == std::string_view::npos ? std::string() : Trim(attr.substr(aeq + 1));
    if (key == "domain") {
      domainAttr = Lower(val);
      if (!domainAttr.empty() && domainAttr.front() == '.') domainAttr.erase(0, 1);
    } else if (key == "path") {
      if (!val.empty() && val.front() == '/') {
        c.path = val;
        pathSet = true;
      }
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "httponly") {
      c.httpOnly = true;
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
  if (c.secure && url.scheme != "https") return false;

  if (domainAttr.empty() || (domainAttr == url.host && url.HostIsAddress())) {
    c.hostOnly = true;
    c.domain = url.host;
  } else {
    // A domain cookie must cover the host, may not be set from an address, and may not be a
    // single label of another host (no public suffix list here: "com" is what it keeps out).
    const bool covers =
        url.host == domainAttr ||
        (url.host.size() > domainAttr.size() &&
         url.host.compare(url.host.size() - domainAttr.size(), std::string::npos, domainAttr) == 0 &&
         url.host[url.host.size() - domainAttr.size() - 1] == '.');
    if (!covers || url.HostIsAddress() ||
        (domainAttr.find('.') == std::string::npos && domainAttr != url.host))
      return false;
    c.hostOnly = false;
    c.domain = "." + domainAttr;
  }

  const int64_t now = NowUs();
  c.creationUs = now;
  std::lock_guard lock(mutex_);
  DropExpired(now);
  auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const StoredCookie& o) {
    return o.name == c.name && o.domain == c.domain && o.path == c.path;
  });
  const bool expired = c.hasExpires && c.expiresUs <= now;
  if (same != cookies_.end()) {
    if (expired) {
      cookies_.erase(same);
    } else {
      c.creationUs = same->creationUs;  // a replaced cookie keeps its place
      *same = std::move(c);
    }
    return true;
  }
  if (expired) return true;
  if (cookies_.size() >= kMaxCookies) cookies_.erase(cookies_.begin());
  cookies_.push_back(std::move(c));
  return true;
}

std::string CookieStore::HeaderFor(const Url& url) {
  std::vector<const StoredCookie*> send;
  std::lock_guard lock(mutex_);
  DropExpired(NowUs());
  for (const auto& c : cookies_)
    if (Applies(c, url)) send.push_back(&c);
  // Longer paths first; among equals, the older first (stable sort keeps first-set order).
  std::stable_sort(send.begin(), send.end(),
                   [](const StoredCookie* a, const StoredCookie* b) { return a->path.size() > b->path.size(); });
  std::string header;
  for (const auto* c : send) {
    if (!header.empty()) header += "; ";
    header += c->name + "=" + c->value;
  }
  return header;
}

std::vector<StoredCookie> CookieStore::All() {
  std::lock_guard lock(mutex_);
  DropExpired(NowUs());
  return cookies_;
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
