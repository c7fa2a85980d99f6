// Where the session cookie file lies for a library path; the login window of both plug-in builds
// writes there, the reader of the service sources reads there.
#include "session_cookie.h"

#include "module_path.h"

namespace ostrivel {
namespace {
constexpr std::string_view kDataFolder = "bpy_ostrivel";
constexpr std::string_view kCookieFile = "bpy_ostrivel/temp_data/cookies/OstrivelCookie.txt";
}  // namespace

std::string CookieFilePathFor(std::string_view libraryPath) {
  const auto at = FindFolderName(libraryPath, kDataFolder);
  if (at == std::string_view::npos) return std::string();
  return std::string(libraryPath.substr(0, at)) + std::string(kCookieFile);
}

}  // namespace ostrivel
