#pragma once
// One record of the cookie file, made from a cookie as the browser framework hands it over.
#include <string>

#include "cefsdk.h"

namespace ostrivel {

// Four labelled lines ("Cookie Name: " ... "Cookie Path: ") and an empty one, CR LF ends; each
// field as UTF-8, an empty one giving its label alone.
std::string CookieRecord(const CefCookie& cookie);

}  // namespace ostrivel
