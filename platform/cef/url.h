#pragma once
// Just enough URL handling for page loads: parse, resolve a reference, the pieces cookies need.
#include <optional>
#include <string>

namespace cefhost {

struct Url {
  std::string scheme;  // lower case: "https" or "http"
  std::string host;    // lower case, no port
  int port = 0;
  std::string path;    // starts with "/"
  std::string query;   // without "?"

  std::string Origin() const;  // scheme://host[:port]
  std::string Target() const;  // path[?query]
  std::string Spec() const { return Origin() + Target(); }
  bool HostIsAddress() const;
};

// An IPv4 or IPv6 address rather than a name.
bool IsAddress(const std::string& host);
// Absolute http(s) URLs only.
std::optional<Url> ParseUrl(const std::string& text);
// A reference (absolute, scheme-relative, absolute path or relative path) against a base.
std::optional<Url> ResolveUrl(const Url& base, const std::string& reference);

}  // namespace cefhost
