#include "http_exchange.h"

#include <httplib.h>

#include <stdexcept>

#include "settings.h"

namespace ostrivel::http {

std::optional<std::string> Exchange(const std::string& host, const Request& request) {
  const auto& settings = Settings::Get();
  httplib::Client client("https://" + host);
  client.enable_server_certificate_verification(true);
  if (!settings.caBundle.empty()) client.set_ca_cert_path(settings.caBundle.c_str());
  client.set_connection_timeout(settings.connectTimeoutSeconds, 0);
  client.set_read_timeout(settings.readTimeoutSeconds, 0);
  client.set_write_timeout(settings.writeTimeoutSeconds, 0);
  client.set_follow_location(true);
  client.set_keep_alive(false);

  httplib::Headers headers;
  if (request.cookie) headers.emplace("Cookie", *request.cookie);

  auto reply = [&] {
    if (std::string_view(request.method) == "GET") return client.Get(request.target, headers);
    if (request.contentType)
      return client.Post(request.target, headers, request.body.data(), request.body.size(),
                         request.contentType);
    return client.Post(request.target, headers);
  }();
  if (!reply || reply->status != 200) return std::nullopt;
  return std::move(reply->body);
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
  return value.get<int>();
}

std::string CompactJson(const nlohmann::json& value) { return value.dump(); }

}  // namespace ostrivel::http
