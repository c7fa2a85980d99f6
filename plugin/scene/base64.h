#pragma once
#include <cstddef>
#include <string>

// Base64 without line breaks. The standard alphabet pads with "="; the
// URL-safe one uses "-" and "_" and pads with ".".
std::string Base64Encode(const unsigned char* bytes, size_t length, bool urlSafe);
