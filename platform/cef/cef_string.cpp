// The framework's strings: UTF-16 units that the framework allocates and frees, and CefString.
#include <new>

#include "cef_base.h"
#include "text.h"

namespace {

// Frees with delete[] to match the new[] in cef_string_utf16_set; stored as the string's dtor so
// that clearing it frees the copy.
void FreeUnits(char16* units) { delete[] units; }

// Goes through wide text: UTF-8 to wide, then wide to UTF-16.
std::u16string Utf16FromUtf8(std::string_view utf8) {
  return ostrivel::Utf16FromWide(ostrivel::WideFromUtf8(utf8));
}

}  // namespace

// Returns 1 on success, and 0 for a null output or a failed allocation, which leaves the output as
// it was. With copy 0 the output borrows `src` and has no dtor, so `src` must outlive it. An empty
// or null source leaves the output cleared.
int cef_string_utf16_set(const char16* src, size_t src_len, cef_string_utf16_t* output, int copy) {
  if (!output) return 0;
  if (!src) src_len = 0;
  char16* units = nullptr;
  if (copy && src_len > 0) {
    // Copied before the output is cleared: the source may be the output's own text.
    units = new (std::nothrow) char16[src_len + 1];
    if (!units) return 0;
    std::memcpy(units, src, src_len * sizeof(char16));
    units[src_len] = 0;
  }
  // Runs the old text's dtor, if it has one, before the new text is stored.
  cef_string_utf16_clear(output);
  if (copy) {
    if (units) *output = {units, src_len, FreeUnits};
  } else if (src_len > 0) {
    *output = {const_cast<char16*>(src), src_len, nullptr};
  }
  return 1;
}

void cef_string_utf16_clear(cef_string_utf16_t* str) {
  if (!str) return;
  if (str->dtor && str->str) str->dtor(str->str);
  *str = cef_string_utf16_t{};
}

// When `other` keeps its text in its own struct, that struct is taken over and zeroed in `other`,
// so that `other` frees nothing. Otherwise its text goes through Assign.
CefString::CefString(CefString&& other) noexcept {
  if (other.string_ == &other.own_) {
    own_ = other.own_;
    other.own_ = cef_string_t{};
  } else {
    Assign(other.c_str(), other.length());
  }
}

CefString::CefString(const std::string& utf8) : CefString(Utf16FromUtf8(utf8)) {}
// A null pointer gives an empty string, as does the wide form below.
CefString::CefString(const char* utf8) : CefString(utf8 ? Utf16FromUtf8(utf8) : std::u16string()) {}
CefString::CefString(const std::wstring& wide) : CefString(ostrivel::Utf16FromWide(wide)) {}
CefString::CefString(const wchar_t* wide) : CefString(wide ? ostrivel::Utf16FromWide(wide) : std::u16string()) {}

std::string CefString::ToString() const { return ostrivel::Utf8FromWide(ToWString()); }

std::wstring CefString::ToWString() const {
  return empty() ? std::wstring() : ostrivel::WideFromUtf16(std::u16string_view(c_str(), length()));
}

// A null text counts as empty. Comparison is by UTF-16 units: "a" against "b" is negative, and
// equal texts give 0.
int CefString::compare(const CefString& other) const {
  return std::u16string_view(c_str() ? c_str() : u"", length())
      .compare(std::u16string_view(other.c_str() ? other.c_str() : u"", other.length()));
}
