// The sign-in page: sets the session cookie and tells the login window through its page function.
#include "login_page.h"

#include <openssl/rand.h>

#include <cstdio>

namespace testsupport {
namespace {

// The page reports success through HandleEventFunc and then polls HandleEventFuncGetLastError
// every 50 ms for as long as it reads Processing.
constexpr const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Ostrivel sign-in</title></head>
<body><p>Signed in.</p>
<script>
  // The login window's helper puts HandleEventFunc on the page; elsewhere the page just shows.
  (function report() {
    if (typeof HandleEventFunc !== 'function') return;
    HandleEventFunc('login', 'success');
    (function wait() {
      if (HandleEventFuncGetLastError() === 'Processing') setTimeout(wait, 50);
    })();
  })();
</script>
</body></html>
)";

// The 24 random bytes become 48 lowercase hex characters, two per byte; an empty string means
// RAND_bytes failed.
std::string FreshToken() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return std::string();
  std::string hex;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

}  // namespace

// Each visit issues and records a new token, and nothing removes tokens, so every token issued so
// far stays accepted.
bool LoginPage::Handle(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path != kPath) return false;
  const std::string token = FreshToken();
  if (token.empty()) {
    res.status = 500;
    return true;
  }
  {
    // Accepts reads the set under the same mutex.
    std::lock_guard lock(mutex_);
    tokens_.insert(token);
  }
  // No Domain attribute: on 127.0.0.1 the cookie is host-only.
  res.set_header("Set-Cookie", std::string(kCookieName) + "=" + token + "; Path=/; Secure; HttpOnly");
  res.set_header("Cache-Control", "no-store");
  res.set_content(kPage, "text/html; charset=utf-8");
  return true;
}

// Checks every occurrence of the name and '='. For "a=1; vadem-jwt=abc" the match at 5 follows a
// space, so "abc", read up to the next ';' or the end, is looked up.
bool LoginPage::Accepts(const std::string& cookieHeader) const {
  std::lock_guard lock(mutex_);
  if (tokens_.empty()) return true;
  const std::string prefix = std::string(kCookieName) + "=";
  size_t at = 0;
  while ((at = cookieHeader.find(prefix, at)) != std::string::npos) {
    // A match must start the header or follow a space or ';', so a cookie such as xvadem-jwt does
    // not count.
    const bool starts = at == 0 || cookieHeader[at - 1] == ' ' || cookieHeader[at - 1] == ';';
    const size_t begin = at + prefix.size();
    const size_t end = cookieHeader.find(';', begin);
    if (starts && tokens_.count(cookieHeader.substr(begin, end == std::string::npos ? std::string::npos : end - begin)))
      return true;
    // Searching on from past the prefix means a rejected match is not found again.
    at = begin;
  }
  return false;
}

}  // namespace testsupport
