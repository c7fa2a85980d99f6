#pragma once
// Fetching a page for the browser: HTTPS with verified certificates, redirects, the cookie store;
// read as it streams in, at most kMaxPageBytes, within the sum of the settings' time-outs.
#include <cstddef>
#include <mutex>
#include <string>

#include "cookie_store.h"
#include "deadline.h"

namespace httplib {
class Client;
}

namespace cefhost {

// A page (or a frame's document) larger than this fails its load.
constexpr size_t kMaxPageBytes = 8u << 20;

struct FetchResult {
  int error = 0;          // 0, or a cef_errorcode_t
  std::string errorText;  // "ERR_..." when error != 0
  int status = 0;
  std::string url;        // after redirects
  std::string body;
};

// One load, from its start: its time runs from construction, and another thread may cut it.
class PageLoad {
 public:
  explicit PageLoad(std::string url);
  PageLoad(const PageLoad&) = delete;
  PageLoad& operator=(const PageLoad&) = delete;
  // Once, on the load's own thread. A load cut short fails with ERR_ABORTED, one out of time with
  // ERR_TIMED_OUT, one too large with ERR_FILE_TOO_BIG.
  FetchResult Fetch(CookieStore& cookies);
  // Any thread: the load ends as aborted, at once.
  void Cut();

 private:
  void StopClient();
  const std::string url_;
  std::mutex mutex_;
  httplib::Client* client_ = nullptr;  // the current hop's, while it runs
  ostrivel::Deadline deadline_;
};

}  // namespace cefhost
