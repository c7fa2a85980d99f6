#pragma once
// Page addresses as browsers read them: parsed and resolved by RFC 3986 (uriparser), the pieces
// that loads and cookies need.
#include <optional>
#include <string>

namespace cefhost {

struct Url {
  std::string scheme;    // lower case: "https" or "http"
  std::string host;      // lower case, no port; an IPv6 address in brackets, as browsers name it
  int port = 0;
  std::string path;      // starts with "/"
  std::string query;     // with its "?", empty when there is none
  std::string fragment;  // with its "#", empty when there is none; never sent

  std::string Origin() const;  // scheme://host[:port]
  std::string Target() const;  // path[?query]: the request target
  std::string Spec() const { return Origin() + Target() + fragment; }
  bool HostIsAddress() const;
};

// An IPv4 or IPv6 address rather than a name (IPv6 with or without its brackets).
bool IsAddress(const std::string& host);
// Absolute http(s) URLs with a host only.
std::optional<Url> ParseUrl(const std::string& text);
// Any reference (absolute, network-path, absolute-path, relative-path, query or fragment only)
// resolved against a base; none when the result is not an http(s) URL with a host.
std::optional<Url> ResolveUrl(const Url& base, const std::string& reference);

}  // namespace cefhost
