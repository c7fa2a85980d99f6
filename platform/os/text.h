#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace ostrivel {

// wchar_t holds one code point here; malformed input becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
// Pairs surrogates; a lone surrogate becomes U+FFFD.
std::wstring WideFromUtf16(std::u16string_view utf16);
// Code points above U+FFFF become surrogate pairs; one that no code point is becomes U+FFFD.
std::u16string Utf16FromWide(std::wstring_view wide);
bool IsValidUtf8(std::string_view text);
// A file-system path from wide text and back, through UTF-8: the library's own conversion would
// go through the C locale here and refuse every character beyond ASCII.
std::filesystem::path PathFromWide(std::wstring_view wide);
std::wstring WideFromPath(const std::filesystem::path& path);
// Any byte below 0x20 or DEL: such a value would split or end a header line.
bool HasControlCharacter(std::string_view text);
// ASCII letters lower-cased, every other byte kept: names of protocols are ASCII.
std::string Lower(std::string_view text);
// Without the leading and trailing bytes that are among `characters`.
std::string_view Trim(std::string_view text, std::string_view characters = " \t");

}  // namespace ostrivel
