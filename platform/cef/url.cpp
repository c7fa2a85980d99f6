// URL parsing and resolution for page loads.
#include "url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace cefhost {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

int DefaultPort(const std::string& scheme) { return scheme == "https" ? 443 : 80; }

// Drops "." and ".." segments.
std::string NormalizePath(const std::string& path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i + 1);
    if (j == std::string::npos) j = path.size();
    const std::string seg = path.substr(i, j - i);  // with its leading "/"
    if (seg == "/.") {
      if (j == path.size()) out += "/";
    } else if (seg == "/..") {
      const size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
      if (j == path.size()) out += "/";
    } else {
      out += seg;
    }
    i = j;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::string Url::Origin() const {
  std::string o = scheme + "://" + host;
  if (port != DefaultPort(scheme)) o += ":" + std::to_string(port);
  return o;
}

std::string Url::Target() const { return query.empty() ? path : path + "?" + query; }

bool IsAddress(const std::string& host) {
  in_addr a4;
  in6_addr a6;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

bool Url::HostIsAddress() const { return IsAddress(host); }

std::optional<Url> ParseUrl(const std::string& text) {
  const size_t colon = text.find("://");
  if (colon == std::string::npos) return std::nullopt;
  Url u;
  u.scheme = Lower(text.substr(0, colon));
  if (u.scheme != "https" && u.scheme != "http") return std::nullopt;
  std::string rest = text.substr(colon + 3);
  const size_t hash = rest.find('#');
  if (hash != std::string::npos) rest.erase(hash);
  const size_t slash = rest.find_first_of("/?");
  std::string authority = rest.substr(0, slash);
  std::string tail = slash == std::string::npos ? "/" : rest.substr(slash);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  u.port = DefaultPort(u.scheme);
  const size_t portColon = authority.rfind(':');
  if (portColon != std::string::npos && authority.find(']') == std::string::npos) {
    const std::string port = authority.substr(portColon + 1);
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit))
      return std::nullopt;
    u.port = std::stoi(port);
    if (u.port <= 0 || u.port > 65535) return std::nullopt;
    authority.erase(portColon);
  }
  u.host = Lower(authority);
  if (u.host.empty()) return std::nullopt;
  for (unsigned char c : u.host)
    if (c <= ' ' || c == '/' || c == '\\' || c == '%') return std::nullopt;
  if (tail.front() == '?') tail = "/" + tail;
  const size_t q = tail.find('?');
  u.path = NormalizePath(tail.substr(0, q));
  if (q != std::string::npos) u.query = tail.substr(q + 1);
  return u;
}

std::optional<Url> ResolveUrl(const Url& base, const std::string& ref) {
  if (ref.find("://") != std::string::npos) return ParseUrl(ref);
  if (ref.rfind("//", 0) == 0) return ParseUrl(base.scheme + ":" + ref);
  if (ref.empty()) return base;
  std::string path = ref;
  std::string frag;
  const size_t hash = path.find('#');
  if (hash != std::string::npos) path.erase(hash);
  if (path.empty()) return base;
  if (path.front() == '?') return ParseUrl(base.Origin() + base.path + path);
  if (path.front() != '/') path = base.path.substr(0, base.path.rfind('/') + 1) + path;
  return ParseUrl(base.Origin() + path);
}

}  // namespace cefhost
