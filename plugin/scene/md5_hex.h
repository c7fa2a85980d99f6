#pragma once
#include <string>
#include <string_view>

// MD5 of the bytes as 32 lowercase hexadecimal digits, first byte first.
std::string Md5Hex(std::string_view bytes);
