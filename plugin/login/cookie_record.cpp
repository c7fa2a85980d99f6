// One record of the cookie file: the cookie's fields, read through the framework's string class.
#include "login/cookie_record.h"

namespace ostrivel {
namespace {
std::string Field(const cef_string_t& text) { return CefString(&text).ToString(); }
}  // namespace

std::string CookieRecord(const CefCookie& cookie) {
  return "Cookie Name: " + Field(cookie.name) + "\r\n" +
         "Cookie Value: " + Field(cookie.value) + "\r\n" +
         "Cookie Domain: " + Field(cookie.domain) + "\r\n" +
         "Cookie Path: " + Field(cookie.path) + "\r\n" + "\r\n";
}

}  // namespace ostrivel
