#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace ostrivel {

// Blank-separated object identifiers as a JSON array of strings. Only the
// blank (0x20) separates; empty pieces add nothing.
nlohmann::json ObjectIdListToJson(std::string_view objectIds);

// A POST of a JSON body that a signed-in user makes, its reply passed through:
// "Error: Lost Cookies" without a session (nothing sent), "Error: 0" when the
// exchange fails, "Error: Exception" when anything throws (an identifier that
// is not UTF-8). The body is made only once the session is known.
std::string PostObjectQuery(const std::string& host, const std::string& target,
                            const std::function<nlohmann::json()>& body);

}  // namespace ostrivel
