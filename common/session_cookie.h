#pragma once
#include <istream>
#include <string>
#include <string_view>

// The session cookie text: name=value; for every cookie of the maker's domain
// (the domain itself or a name below it) in the cookie file below this
// library's "bpy_ostrivel" folder, read only when it is a regular file; empty when
// there is none. Read afresh at every call.
std::string ReadSessionCookie();

// This library's own file path (as GetModuleFileNameW gives it); each library
// that compiles the reader defines it.
int GetLibraryPath(wchar_t* buffer, int size);

namespace ostrivel {
// The cookie file that belongs to a library path, below its first folder named
// "bpy_ostrivel"; empty when no folder of the path bears that whole name.
std::string CookieFilePathFor(std::string_view libraryPath);
// The cookie text of an open cookie file.
std::string SessionCookieFrom(std::istream& file, std::string_view cookieDomain);
}  // namespace ostrivel
