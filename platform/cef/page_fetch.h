#pragma once
// Fetching a page for the browser: HTTPS with verified certificates, redirects, the cookie store.
#include <string>

#include "cookie_store.h"

namespace cefhost {

struct FetchResult {
  int error = 0;          // 0, or a cef_errorcode_t
  std::string errorText;  // "ERR_..." when error != 0
  int status = 0;
  std::string url;        // after redirects
  std::string body;
};

FetchResult FetchPage(const std::string& url, CookieStore& cookies);

}  // namespace cefhost
