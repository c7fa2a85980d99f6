#include "http_exchange.h"

#include <httplib.h>

#include <chrono>
#include <climits>
#include <stdexcept>

#include "deadline.h"
#include "https_client.h"
#include "secret_redaction.h"
#include "settings.h"
#include "text.h"

namespace ostrivel::http {
namespace {

constexpr int kMaxRedirects = 20;
constexpr std::string_view kScheme = "https://";

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// "host" or "host:port" (IPv6 in brackets), port 443 when none is given, without case.
std::string Authority(std::string_view hostAndPort) {
  std::string authority = Lower(hostAndPort);
  const auto bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
    authority += ":443";
  return authority;
}

// The path and query a redirect leads to when it stays with the service (a path
// of its own, or an https URL of the same host and port); none otherwise.
std::optional<std::string> SameServiceTarget(std::string_view location, const std::string& host) {
  location = location.substr(0, location.find('#'));
  if (location.rfind("/", 0) == 0 && location.rfind("//", 0) != 0) return std::string(location);
  if (Lower(location.substr(0, kScheme.size())) != kScheme) return std::nullopt;
  const auto rest = location.substr(kScheme.size());
  const auto end = rest.find_first_of("/?");
  const auto authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos || Authority(authority) != Authority(host))
    return std::nullopt;
  if (end == std::string_view::npos) return std::string("/");
  const auto target = rest.substr(end);
  return target[0] == '?' ? "/" + std::string(target) : std::string(target);
}

httplib::Result Send(httplib::Client& client, const char* method, const std::string& target,
                     const httplib::Headers& headers, const Request& request) {
  if (std::string_view(method) == "GET") return client.Get(target, headers);
  if (request.contentType)
    return client.Post(target, headers, request.body.data(), request.body.size(),
                       request.contentType);
  return client.Post(target, headers);
}

}  // namespace

std::optional<std::string> Exchange(const std::string& host, const Request& request) {
  // A line break would add header lines of the caller's choosing.
  if (request.cookie && HasControlCharacter(*request.cookie)) return std::nullopt;
  const auto& settings = Settings::Get();
  httplib::Client client(std::string(kScheme) + host);
  // Redirects are followed below, only within the service: elsewhere the
  // cookie and the body would go along.
  ConfigureHttpsClient(client, host);

  httplib::Headers headers;
  if (request.cookie) headers.emplace("Cookie", *request.cookie);

  // Per-read time-outs restart with every byte: a service that drips its reply is cut here.
  const Deadline deadline([&client] { client.stop(); },
                          std::chrono::seconds(static_cast<long long>(settings.connectTimeoutSeconds) +
                                               settings.readTimeoutSeconds + settings.writeTimeoutSeconds));
  const char* method = request.method;
  std::string target = request.target;
  for (int redirects = 0;; ++redirects) {
    auto reply = Send(client, method, target, headers, request);
    if (!reply || deadline.Passed()) return std::nullopt;
    if (IsRedirect(reply->status) && reply->has_header("Location")) {
      auto next = SameServiceTarget(reply->get_header_value("Location"), host);
      if (!next || redirects == kMaxRedirects) return std::nullopt;
      target = std::move(*next);
      // As browsers do: after a 303 the new target is fetched.
      if (reply->status == 303) method = "GET";
      continue;
    }
    if (reply->status != 200) return std::nullopt;
    // Whatever the service sends back, the secrets of this request do not leave in it.
    auto secrets = CookieSecrets(request.cookie.value_or(std::string()));
    secrets.insert(secrets.end(), request.secrets.begin(), request.secrets.end());
    return RedactSecrets(std::move(reply->body), secrets);
  }
}

std::string EncodeQueryValue(std::string_view value) {
  return httplib::detail::encode_query_param(std::string(value));
}

std::string EncodeQueryValue(long long value) { return EncodeQueryValue(std::to_string(value)); }

nlohmann::json ParseReply(const std::string& body) {
  return nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
}

int JsonInt(const nlohmann::json& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Out-of-range (and NaN) would be undefined in the cast.
    if (!(d > -2147483649.0 && d < 2147483648.0)) throw std::out_of_range("integer out of range");
    return static_cast<int>(d);
  }
  if (value.is_number_unsigned()) {
    if (value.get<unsigned long long>() > static_cast<unsigned long long>(INT_MAX))
      throw std::out_of_range("integer out of range");
  } else if (value.is_number_integer()) {
    const long long n = value.get<long long>();
    if (n < INT_MIN || n > INT_MAX) throw std::out_of_range("integer out of range");
  }
  return value.get<int>();
}

std::string CompactJson(const nlohmann::json& value) { return value.dump(); }

}  // namespace ostrivel::http
