#pragma once
// The service's sign-in page for the plug-in's login window: a fresh session token per visit.
#include <httplib.h>

#include <mutex>
#include <set>
#include <string>

namespace testsupport {

class LoginPage {
 public:
  static constexpr const char* kPath = "/pub/saas/uic/3dsmax-plugin-login";
  static constexpr const char* kCookieName = "vadem-jwt";

  // Serves the page (true) or leaves the request to others (false).
  bool Handle(const httplib::Request& req, httplib::Response& res);
  // Before any sign-in every session is let through (the demo writes its own cookie file);
  // after one, only a Cookie header carrying an issued token.
  bool Accepts(const std::string& cookieHeader) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> tokens_;
};

}  // namespace testsupport
