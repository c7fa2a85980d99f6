#pragma once
#include <istream>
#include <string>
#include <string_view>

namespace ostrivel {

// The session cookie text: name=value; for every cookie of the maker's domain
// (the domain itself or a name below it) in the cookie file below this
// library's "bpy_ostrivel" folder, read only when it is a regular file, not a
// link, in folders that pass the login window's rule for writing it (secret_file.h);
// empty when there is none. Read afresh at every call.
std::string ReadSessionCookie();

// This library's own file path (as GetModuleFileNameW gives it); each library
// that compiles the reader defines it.
int GetLibraryPath(wchar_t* buffer, int size);

// The data folder of a library path: the path up to its first folder named
// "bpy_ostrivel", that folder included; empty when no folder bears that whole name.
std::string DataFolderFor(std::string_view libraryPath);
// Where the cookie file lies below the data folder.
inline constexpr std::string_view kCookieFileInDataFolder = "temp_data/cookies/OstrivelCookie.txt";
// The cookie file that belongs to a library path; empty without a data folder.
std::string CookieFilePathFor(std::string_view libraryPath);
// The cookie text of an open cookie file.
std::string SessionCookieFrom(std::istream& file, std::string_view cookieDomain);

}  // namespace ostrivel
