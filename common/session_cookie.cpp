#include "session_cookie.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "secret_file.h"
#include "settings.h"
#include "text.h"

namespace ostrivel {
namespace {

using Record = std::map<std::string, std::string, std::less<>>;


// Cookie files hold every domain's cookies; a larger one is not a cookie file.
constexpr size_t kMaxCookieFileBytes = 16 << 20;

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The service's cookie domain itself, or a name ending in it at a dot.
bool DomainMatches(std::string_view name, std::string_view domain) {
  if (domain.empty()) return false;
  if (EqualNoCase(name, domain)) return true;
  const std::string tail = domain.front() == '.' ? std::string(domain) : "." + std::string(domain);
  return name.size() > tail.size() && EqualNoCase(name.substr(name.size() - tail.size()), tail);
}

void TrimTrailing(std::string& line) {
  const auto end = line.find_last_not_of(" \n\r\t");
  line.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::string SessionCookieFrom(std::istream& file, std::string_view cookieDomain) {
  std::vector<Record> records;
  Record current;
  std::string line;
  while (std::getline(file, line)) {
    TrimTrailing(line);
    if (line.empty()) {
      if (!current.empty()) records.push_back(std::exchange(current, {}));
      continue;
    }
    const auto sep = line.find(": ");
    if (sep == std::string::npos) continue;
    current.insert_or_assign(line.substr(0, sep), line.substr(sep + 2));
  }
  if (!current.empty()) records.push_back(std::move(current));

  std::string result;
  for (const auto& record : records) {
    const auto domain = record.find("Cookie Domain");
    const auto name = record.find("Cookie Name");
    if (domain == record.end() || name == record.end()) continue;
    if (!DomainMatches(domain->second, cookieDomain)) continue;
    const auto value = record.find("Cookie Value");
    result += name->second;
    result += '=';
    if (value != record.end()) result += value->second;
    result += ';';
  }
  return result;
}

std::string ReadSessionCookie() {
  wchar_t buffer[260] = {};
  GetLibraryPath(buffer, 260);
  // Read by the writer's rule for its folders, so that a file the login window could not have
  // written there is never taken for the session.
  const std::string folder = DataFolderFor(Utf8FromWide(buffer));
  std::optional<std::string> text;
  if (!folder.empty()) text = ReadSecretFile(folder, kCookieFileInDataFolder, kMaxCookieFileBytes);
  if (!text) {
    std::cout << "cookie file not found, 请先登录" << std::endl;
    return std::string();
  }
  std::istringstream file(std::move(*text));
  return SessionCookieFrom(file, Settings::Get().cookieDomain);
}

}  // namespace ostrivel
