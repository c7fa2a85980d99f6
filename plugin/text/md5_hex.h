#pragma once
#include <string>
#include <string_view>

namespace ostrivel {

// MD5 of the bytes of `first` followed by those of `second`, as 32 lowercase
// hexadecimal digits, first byte first. Two pieces, so that a large block and
// a suffix are hashed without first being copied into one.
std::string Md5Hex(std::string_view first, std::string_view second = {});

}  // namespace ostrivel
