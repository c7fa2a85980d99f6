/*
 * Turns caller values into GraphQL source text. Strings and string lists go through the JSON
 * writer, so quotes, backslashes and control characters come out escaped, while integers are plain
 * decimal. InputObject joins name/value pairs already in those forms. RequestBody then wraps the
 * finished document as the JSON body sent to the service.
 */
#include "graphql_document.h"

#include "http_exchange.h"

namespace ostrivel::graphql {

std::string StringValue(std::string_view text) {
  return http::CompactJson(nlohmann::json(std::string(text)));
}

std::string IntValue(long long value) { return std::to_string(value); }

std::string StringListValue(const std::vector<std::string>& items) {
  return http::CompactJson(nlohmann::json(items));
}

std::string InputObject(const std::vector<std::pair<const char*, std::string>>& fields) {
  std::string out = "{";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ", ";
    out += fields[i].first;
    out += ": ";
    out += fields[i].second;
  }
  out += "}";
  return out;
}

std::vector<std::string> TaskListFromText(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  // Example: "a  b" gives "a", "", "b"; "a " gives only "a"; an empty text gives no items.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') {
      items.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) items.emplace_back(text.substr(start));
  return items;
}

std::string CursorText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buf[32];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buf, n);
}

std::string RequestBody(const std::string& document) {
  return http::CompactJson(nlohmann::json{{"query", document}});
}

}  // namespace ostrivel::graphql
