// Where the session cookie file lies for a library path; the login window of both plug-in builds
// writes there, the reader of the service sources reads there.
#include "session_cookie.h"

#include "module_path.h"

namespace ostrivel {
namespace {
constexpr std::string_view kDataFolder = "bpy_ostrivel";
}  // namespace

std::string DataFolderFor(std::string_view libraryPath) {
  const auto at = FindFolderName(libraryPath, kDataFolder);
  if (at == std::string_view::npos) return std::string();
  return std::string(libraryPath.substr(0, at + kDataFolder.size()));
}

std::string CookieFilePathFor(std::string_view libraryPath) {
  const std::string folder = DataFolderFor(libraryPath);
  return folder.empty() ? folder : folder + "/" + std::string(kCookieFileInDataFolder);
}

}  // namespace ostrivel
