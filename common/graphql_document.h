#pragma once
// Building GraphQL documents: caller texts only ever become string values.
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrivel::graphql {

// A string value, written as the JSON writer writes a string; invalid UTF-8 throws.
std::string StringValue(std::string_view text);
std::string IntValue(long long value);
std::string StringListValue(const std::vector<std::string>& items);
// An input object: {name: value, ...} with values already in their forms.
std::string InputObject(const std::vector<std::pair<const char*, std::string>>& fields);

// Items cut at every blank (0x20 only); empty items are kept, a trailing
// empty rest is not.
std::vector<std::string> TaskListFromText(std::string_view text);

// Local time as "%Y-%m-%d %H:%M:%S".
std::string CursorText(std::time_t when);

// The request body: {"query": document}, compact.
std::string RequestBody(const std::string& document);

}  // namespace ostrivel::graphql
