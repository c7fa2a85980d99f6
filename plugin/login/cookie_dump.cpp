// The cookie dump: deleting the cookie file, writing a record per cookie, the refresh-user script.
#include "login/cookie_dump.h"

#include <iostream>

#include "login/cookie_record.h"
#include "login/main_thread_calls.h"
#include "maxsdk.h"
#include "module_path.h"
#include "runtime/plugin_module.h"
#include "secret_file.h"
#include "session_cookie.h"
#include "settings.h"
#include "text.h"

namespace ostrivel {
namespace {

constexpr char kSessionCookieName[] = "vadem-jwt";
constexpr wchar_t kScriptMarker[] = L"EXT_C";
constexpr wchar_t kRefreshScript[] = L"ostrivel_refresh_user.py";

std::wstring PluginPath() {
  wchar_t path[MAX_PATH] = {};
  GetPluginModuleFileName(path, MAX_PATH);
  return path;
}

// The data folder of this library's tree, where the cookie file lies; empty when it has none.
std::string DataFolder() { return DataFolderFor(Utf8FromWide(PluginPath())); }

void RunRefreshUserScript() {
  const std::wstring script = RefreshScriptPathFor(PluginPath());
  if (script.empty()) return;
  // Scripts run on the 3ds Max main thread, never on the browser's.
  PostToMainThread([script] { filein_script_ex(script.c_str(), nullptr, false); });
}

void ReportNotWritten() { std::cerr << "Failed to open the file for appending." << std::endl; }

}  // namespace

std::wstring RefreshScriptPathFor(const std::wstring& libraryPath) {
  const auto at = FindFolderName(libraryPath, kScriptMarker);
  if (at == std::wstring::npos) return std::wstring();
  return libraryPath.substr(0, at) + L"/" + kRefreshScript;
}

int DumpCookiesToFile() {
  const CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
  if (!manager) {
    std::cerr << "Failed to get the global cookie manager." << std::endl;
    return 0;
  }
  // Removed by the writer's own rule; a removal that fails is made good by the first record, which
  // starts the file anew.
  const std::string folder = DataFolder();
  if (!folder.empty()) RemoveSecretFile(folder, kCookieFileInDataFolder);
  PrepareMainThreadCalls();
  manager->VisitAllCookies(new CookieHelper());
  return 0;
}

bool CookieHelper::Visit(const CefCookie& cookie, int, int, bool&) {
  try {
    const std::string folder = DataFolder();
    // The file holds the session secret: only the user's own file, never a link, in folders that
    // nobody else may change.
    const std::string record = CookieRecord(cookie);
    // Nothing from before the dump may stay in front of its records, whatever the removal did.
    if (folder.empty() || !(started_ ? AppendToSecretFile(folder, kCookieFileInDataFolder, record)
                                     : StartSecretFile(folder, kCookieFileInDataFolder, record))) {
      ReportNotWritten();
      return true;
    }
    started_ = true;
    if (!refreshScriptRun_ && CefString(&cookie.domain).ToString() == Settings::Get().cookieDomain &&
        CefString(&cookie.name).ToString() == kSessionCookieName) {
      refreshScriptRun_ = true;
      RunRefreshUserScript();
    }
    std::cout << "String has been appended to file." << std::endl;
  } catch (...) {
    // Nothing leaves into the browser framework.
  }
  return true;
}

}  // namespace ostrivel
