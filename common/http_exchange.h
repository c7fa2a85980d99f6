#pragma once
// The one way every service request talks HTTP: a new TLS client per
// exchange, built from the settings, closed when the exchange is over.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrivel::http {

struct Request {
  const char* method = "POST";  // "GET" or "POST"
  std::string target;            // path and query, values already encoded
  std::optional<std::string> cookie;  // sent as the "Cookie" header when set
  std::string_view body;
  const char* contentType = nullptr;  // none: no body type is declared
  std::vector<std::string> secrets;   // besides the cookie: texts the reply must not carry back
};

// The reply body when a reply came back with status exactly 200, the request's
// cookie and secrets replaced by "***". Redirects are followed within the same
// scheme, host and port only. The whole exchange has the connect, read and
// write time-outs together; a cookie with a control character is not sent.
std::optional<std::string> Exchange(const std::string& host, const Request& request);

// Query and form values: letters, digits and -_.!~*'() pass, every other
// byte becomes %XX (upper-case hex).
std::string EncodeQueryValue(std::string_view value);
std::string EncodeQueryValue(long long value);

// A reply body parsed as JSON; a body that is not JSON gives a discarded value.
nlohmann::json ParseReply(const std::string& body);

// A member read as an integer: booleans give 0 or 1, floating-point numbers are
// truncated toward zero; other types, and numbers (integer or not) beyond int, throw.
int JsonInt(const nlohmann::json& value);

// Compact JSON text, UTF-8 unescaped; invalid UTF-8 throws.
std::string CompactJson(const nlohmann::json& value);

}  // namespace ostrivel::http
