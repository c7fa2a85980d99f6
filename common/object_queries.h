#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

// Blank-separated object identifiers as a JSON array of strings. Only the
// blank (0x20) separates; empty pieces add nothing.
nlohmann::json ObjectIdListToJson(std::string_view objectIds);
