/*
 * Converts between UTF-8, UTF-16 and wide text in which each wchar_t holds one code point, and
 * offers small byte-level checks and edits of ASCII text. DecodeOne is the single UTF-8 decoder,
 * shared by WideFromUtf8 and IsValidUtf8, so both agree on what is malformed. CodePointOf screens
 * wide characters before either encoder writes them. Bad input becomes U+FFFD instead of an error,
 * except in IsValidUtf8, which reports it.
 */
#include "text.h"

namespace ostrivel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i] into cp and advances i. A malformed,
// overlong or surrogate sequence consumes one byte, gives U+FFFD and false.
bool DecodeOne(std::string_view text, size_t& i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  cp = kReplacement;
  int len;
  char32_t value;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and up only values
  // beyond U+10FFFF, so they fall to the final branch; the other overlong forms are caught after
  // decoding.
  if (b0 < 0x80) { len = 1; value = b0; }
  else if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; value = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; value = b0 & 0x0F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; value = b0 & 0x07; }
  else { ++i; return false; }
  // A sequence cut off by the end of the text costs only its lead byte; each continuation byte
  // after it then fails the lead test alone and gives its own U+FFFD.
  if (i + len > text.size()) { ++i; return false; }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) { ++i; return false; }
    value = (value << 6) | (b & 0x3F);
  }
  // E0 80 80 decodes to 0, which needs no three bytes, so it is overlong: one U+FFFD for E0, then
  // two more for the continuation bytes.
  const bool overlong = (len == 3 && value < 0x800) || (len == 4 && value < 0x10000);
  if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) { ++i; return false; }
  i += len;
  cp = value;
  return true;
}

// The code point a wide character holds; U+FFFD for one that is none.
char32_t CodePointOf(wchar_t wc) {
  const auto cp = static_cast<char32_t>(wc);
  return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? kReplacement : cp;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    DecodeOne(utf8, i, cp);
    out.push_back(static_cast<wchar_t>(cp));
  }
  return out;
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    const char32_t cp = CodePointOf(wc);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::wstring WideFromUtf16(std::u16string_view utf16) {
  std::wstring out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the ++i consumes the low half.
      out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00)));
    } else {
      out.push_back(static_cast<wchar_t>(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit));
    }
  }
  return out;
}

std::filesystem::path PathFromWide(std::wstring_view wide) {
  return std::filesystem::path(Utf8FromWide(wide));
}

// native() is taken as UTF-8 bytes; a file name holding invalid bytes gets U+FFFD for them, so it
// does not convert back to the same path.
std::wstring WideFromPath(const std::filesystem::path& path) { return WideFromUtf8(path.native()); }

std::u16string Utf16FromWide(std::wstring_view wide) {
  std::u16string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    const char32_t cp = CodePointOf(wc);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D and lower ten bits 0x200 give D83D
      // DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    if (!DecodeOne(text, i, cp)) return false;
  }
  return true;
}

bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view Trim(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  // Once first is found, find_last_not_of finds a byte too, so the length is at least one.
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace ostrivel
