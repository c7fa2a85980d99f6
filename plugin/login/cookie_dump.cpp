// The cookie dump: deleting the cookie file, writing a record per cookie, the refresh-user script.
#include "cookie_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "cookie_record.h"
#include "main_thread_calls.h"
#include "maxsdk.h"
#include "module_path.h"
#include "plugin_module.h"
#include "session_cookie.h"
#include "settings.h"
#include "text.h"

namespace {

constexpr char kSessionCookieName[] = "vadem-jwt";
constexpr wchar_t kScriptMarker[] = L"EXT_C";
constexpr wchar_t kRefreshScript[] = L"ostrivel_refresh_user.py";

std::wstring PluginPath() {
  wchar_t path[MAX_PATH] = {};
  GetPluginModuleFileName(path, MAX_PATH);
  return path;
}

std::string CookieFilePath() { return ostrivel::CookieFilePathFor(ostrivel::Utf8FromWide(PluginPath())); }

// The file holds the session secret: made for its owner only.
bool AppendToFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == bytes.size();
}

void RunRefreshUserScript() {
  const std::wstring script = RefreshScriptPathFor(PluginPath());
  if (script.empty()) return;
  // Scripts run on the 3ds Max main thread, never on the browser's.
  PostToMainThread([script] { filein_script_ex(script.c_str(), nullptr, false); });
}

void ReportNotWritten() { std::cerr << "Failed to open the file for appending." << std::endl; }

}  // namespace

std::wstring RefreshScriptPathFor(const std::wstring& libraryPath) {
  const auto at = ostrivel::FindFolderName(libraryPath, kScriptMarker);
  if (at == std::wstring::npos) return std::wstring();
  return libraryPath.substr(0, at) + L"/" + kRefreshScript;
}

int DumpCookiesToFile() {
  const CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
  if (!manager) {
    std::cerr << "Failed to get the global cookie manager." << std::endl;
    return 0;
  }
  const std::string path = CookieFilePath();
  if (!path.empty()) {
    // An existence test that fails for another reason than absence leaves the file alone.
    std::error_code error;
    if (std::filesystem::exists(path, error)) std::filesystem::remove(path, error);
  }
  PrepareMainThreadCalls();
  manager->VisitAllCookies(new CookieHelper());
  return 0;
}

bool CookieHelper::Visit(const CefCookie& cookie, int, int, bool&) {
  try {
    const std::string path = CookieFilePath();
    if (path.empty()) {
      ReportNotWritten();
      return true;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error || !AppendToFile(path, CookieRecord(cookie))) {
      ReportNotWritten();
      return true;
    }
    if (CefString(&cookie.domain).ToString() == ostrivel::Settings::Get().cookieDomain &&
        CefString(&cookie.name).ToString() == kSessionCookieName)
      RunRefreshUserScript();
    std::cout << "String has been appended to file." << std::endl;
  } catch (...) {
    // Nothing leaves into the browser framework.
  }
  return true;
}
