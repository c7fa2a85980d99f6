// Page addresses through uriparser: what browsers do to the text before parsing, then RFC 3986.
#include "url.h"

#include <arpa/inet.h>
#include <uriparser/Uri.h>

#include <string_view>

#include "text.h"

namespace cefhost {
namespace {

using ostrivel::Lower;

int DefaultPort(const std::string& scheme) { return scheme == "https" ? 443 : 80; }

// A URI's own characters: unreserved, reserved and "%".
bool InUri(unsigned char c) {
  static constexpr std::string_view kPunctuation = "-._~:/?#[]@!$&'()*+,;=%";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && kPunctuation.find(static_cast<char>(c)) != std::string_view::npos);
}

// As browsers take an address: without leading and trailing controls and spaces, without tabs and
// line breaks, and with what a URI cannot hold (spaces, controls, non-ASCII bytes, a few
// printables) percent-encoded. Everything else stays as written.
std::string Prepare(std::string_view text) {
  static const std::string kControlsAndSpace = [] {
    std::string s;
    for (char c = 0; c <= ' '; ++c) s += c;
    return s;
  }();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : ostrivel::Trim(text, kControlsAndSpace)) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (InUri(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// One parsed or resolved URI; its texts point into the strings it was made from.
struct Uri {
  Uri() = default;
  Uri(const Uri&) = delete;
  Uri& operator=(const Uri&) = delete;
  ~Uri() {
    if (made) uriFreeUriMembersA(&uri);
  }
  bool Parse(const std::string& text) {
    const char* error = nullptr;
    made = uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &error) == URI_SUCCESS;
    return made;
  }
  bool Resolve(const Uri& reference, const Uri& base) {
    // "http:g" against an http base is "g", as browsers read it; the RFC allows either.
    made = uriAddBaseUriExA(&uri, &reference.uri, &base.uri, URI_RESOLVE_IDENTICAL_SCHEME_COMPAT) == URI_SUCCESS;
    return made;
  }
  UriUriA uri{};
  bool made = false;
};

bool Has(const UriTextRangeA& range) { return range.first != nullptr; }

std::string Text(const UriTextRangeA& range) {
  return Has(range) ? std::string(range.first, range.afterLast) : std::string();
}

// The page address a resolved URI names; none unless it is http(s) with a host.
std::optional<Url> FromUri(const UriUriA& uri) {
  Url u;
  u.scheme = Lower(Text(uri.scheme));
  if (u.scheme != "https" && u.scheme != "http") return std::nullopt;
  if (Has(uri.userInfo) || Has(uri.hostData.ipFuture)) return std::nullopt;
  if (uri.hostData.ip6) {
    char address[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, uri.hostData.ip6->data, address, sizeof address)) return std::nullopt;
    u.host = "[" + std::string(address) + "]";
  } else {
    u.host = Lower(Text(uri.hostText));
    if (u.host.empty() || u.host.find('%') != std::string::npos) return std::nullopt;
  }
  u.port = DefaultPort(u.scheme);
  const std::string port = Text(uri.portText);
  if (!port.empty()) {
    if (port.size() > 5) return std::nullopt;
    u.port = std::stoi(port);  // digits only, by the grammar
    if (u.port <= 0 || u.port > 65535) return std::nullopt;
  }
  for (const UriPathSegmentA* s = uri.pathHead; s; s = s->next) u.path += "/" + Text(s->text);
  if (u.path.empty()) u.path = "/";
  if (Has(uri.query)) u.query = "?" + Text(uri.query);
  if (Has(uri.fragment)) u.fragment = "#" + Text(uri.fragment);
  return u;
}

}  // namespace

std::string Url::Origin() const {
  std::string o = scheme + "://" + host;
  if (port != DefaultPort(scheme)) o += ":" + std::to_string(port);
  return o;
}

std::string Url::Target() const { return path + query; }

bool IsAddress(const std::string& host) {
  in_addr a4;
  in6_addr a6;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a6) == 1;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

bool Url::HostIsAddress() const { return IsAddress(host); }

std::optional<Url> ParseUrl(const std::string& text) {
  const std::string prepared = Prepare(text);
  Uri parsed, resolved;
  if (!parsed.Parse(prepared) || !Has(parsed.uri.scheme)) return std::nullopt;
  // Resolved against itself, an absolute URI loses its "." and ".." segments.
  if (!resolved.Resolve(parsed, parsed)) return std::nullopt;
  return FromUri(resolved.uri);
}

std::optional<Url> ResolveUrl(const Url& base, const std::string& reference) {
  const std::string baseText = base.Spec();
  const std::string prepared = Prepare(reference);
  Uri parsedBase, parsed, resolved;
  if (!parsedBase.Parse(baseText) || !parsed.Parse(prepared) || !resolved.Resolve(parsed, parsedBase))
    return std::nullopt;
  return FromUri(resolved.uri);
}

}  // namespace cefhost
