// The framework's strings as the framework lays them out (UTF-16 units, their count, the freeing
// function; no units at all for an empty string) and its structs, which copy their strings deep.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "cefsdk.h"

namespace {

// The string struct must be a plain struct with str, length and dtor each one pointer size apart
// and three pointer sizes in all, as the framework's code expects.
TEST(FrameworkString, HasTheFrameworksLayout) {
  static_assert(std::is_trivial_v<cef_string_t> && std::is_standard_layout_v<cef_string_t>);
  static_assert(sizeof(char16) == 2);
  EXPECT_EQ(offsetof(cef_string_t, str), 0u);
  EXPECT_EQ(offsetof(cef_string_t, length), sizeof(void*));
  EXPECT_EQ(offsetof(cef_string_t, dtor), 2 * sizeof(void*));
  EXPECT_EQ(sizeof(cef_string_t), 3 * sizeof(void*));
}

// Each text is written through a CefString attached to a zeroed struct. Non-empty text becomes
// UTF-16 units with a zero unit after the last one and a freeing function; empty text leaves
// pointer, length and freeing function all empty. The emoji is one code point but two units, so
// its length is 2.
TEST(FrameworkString, TextGoesInAndOutAsUtf16AndEmptyHasNoUnits) {
  const struct {
    const char* utf8;
    std::u16string units;
    std::wstring wide;
  } cases[] = {
      {"", u"", L""},
      {"a", u"a", L"a"},
      {"caf\xc3\xa9", u"caf\u00e9", L"caf\u00e9"},
      {"\xe4\xb8\xad\xe6\x96\x87", u"\u4e2d\u6587", L"\u4e2d\u6587"},
      {"\xf0\x9f\x98\x80", u"\U0001F600", L"\U0001F600"},  // two units, one code point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    cef_string_t raw{};
    CefString writer(&raw);
    writer = c.utf8;
    if (c.units.empty()) {
      EXPECT_EQ(raw.str, nullptr);
      EXPECT_EQ(raw.length, 0u);
      EXPECT_EQ(raw.dtor, nullptr);
    } else {
      ASSERT_NE(raw.str, nullptr);
      EXPECT_EQ(std::u16string(raw.str, raw.length), c.units);
      EXPECT_EQ(raw.str[raw.length], u'\0');
      EXPECT_NE(raw.dtor, nullptr);
    }
    const CefString read(&raw);  // a copy of the struct's text
    EXPECT_EQ(read.ToString(), c.utf8);
    EXPECT_EQ(read.ToWString(), c.wide);
    EXPECT_EQ(read.ToString16(), c.units);
    EXPECT_EQ(read.empty(), c.units.empty());
    EXPECT_EQ(CefString(c.wide), read);
    // Clearing empties the pointer and the length.
    cef_string_utf16_clear(&raw);
    EXPECT_EQ(raw.str, nullptr);
    EXPECT_EQ(raw.length, 0u);
  }
  // A default string has no text, and a null struct reads as empty.
  EXPECT_EQ(CefString().c_str(), nullptr);
  EXPECT_EQ(CefString(static_cast<const cef_string_t*>(nullptr)).ToString(), "");
}

// With copy set to 0 the struct points at the caller's text and has no freeing function, so the
// text is never freed there; assigning through the attached string gives the struct its own copy,
// and self-assignment keeps it.
TEST(FrameworkString, ReferencedTextIsNotFreedAndAttachedStringsWriteThrough) {
  const std::u16string text = u"kept";
  cef_string_t raw{};
  ASSERT_EQ(cef_string_utf16_set(text.data(), text.size(), &raw, 0), 1);
  EXPECT_EQ(raw.str, text.data());
  EXPECT_EQ(raw.dtor, nullptr);
  CefString attached(&raw);
  attached = "new";  // the struct gets a copy of its own, the referenced text is left alone
  EXPECT_NE(raw.str, text.data());
  EXPECT_EQ(std::u16string(raw.str, raw.length), u"new");
  attached = attached;
  EXPECT_EQ(CefString(&raw).ToString(), "new");
  attached.clear();
  EXPECT_EQ(raw.str, nullptr);
  EXPECT_EQ(text, u"kept");
}

// Copy construction and assignment of a cookie give the copy its own storage for each string, so
// changing one leaves the other; an unset string stays null, and self-assignment keeps the text.
// Settings record their own struct size, and settings and window info copy their strings the same
// way.
TEST(FrameworkString, StructsCopyTheirStringsDeep) {
  CefCookie first;
  EXPECT_EQ(first.name.str, nullptr);
  CefString(&first.name) = "n";
  CefString(&first.path) = "/p";
  first.secure = 1;
  CefCookie second = first;
  EXPECT_NE(second.name.str, first.name.str);
  EXPECT_EQ(second.value.str, nullptr);
  EXPECT_EQ(second.secure, 1);
  CefString(&second.name) = "m";
  EXPECT_EQ(CefString(&first.name).ToString(), "n");
  first = second;
  EXPECT_EQ(CefString(&first.name).ToString(), "m");
  EXPECT_EQ(CefString(&first.path).ToString(), "/p");
  first = first;
  EXPECT_EQ(CefString(&first.name).ToString(), "m");

  CefSettings settings;
  EXPECT_EQ(settings.size, sizeof(cef_settings_t));
  EXPECT_EQ(settings.cache_path.str, nullptr);
  CefString(&settings.cache_path) = "/c";
  const CefSettings copy(settings);
  EXPECT_EQ(CefString(&copy.cache_path).ToString(), "/c");
  EXPECT_NE(copy.cache_path.str, settings.cache_path.str);

  CefWindowInfo info;
  info.SetAsPopup(nullptr, "window");
  const CefWindowInfo infoCopy = info;
  EXPECT_EQ(CefString(&infoCopy.window_name).ToString(), "window");
  EXPECT_NE(infoCopy.window_name.str, info.window_name.str);
}

}  // namespace
