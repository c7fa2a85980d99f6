// A cookie file record from the framework's cookie struct, empty fields included.
#include <gtest/gtest.h>

#include "bpy_tree.h"
#include "login/cookie_record.h"

using namespace ostrivel;

namespace {

TEST(CookieRecord, EveryFieldAndEmptyOnesGiveTheirLines) {
  // Cases cover an empty value, an empty name, empty domain and path, all four empty, and
  // multi-byte UTF-8 text in the name, value and path.
  const struct {
    const char* name;
    const char* value;
    const char* domain;
    const char* path;
  } cases[] = {
      {"vadem-jwt", "token", ".ostrivel.example", "/"},
      {"n", "", "a.example", "/pub"},
      {"", "v", "a.example", "/"},
      {"n", "v", "", ""},
      {"", "", "", ""},
      {"caf\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87", "b.example", "/\xc3\xa9"},
  };
  for (const auto& c : cases) {
    // Failures are labelled "name=value"; the all-empty case shows just "=".
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    CefCookie cookie;
    // Each field is set through CefString from the case's UTF-8 string, so the record must give
    // back the same bytes.
    CefString(&cookie.name) = c.name;
    CefString(&cookie.value) = c.value;
    CefString(&cookie.domain) = c.domain;
    CefString(&cookie.path) = c.path;
    // The expected text is built by testsupport::CookieRecord directly from the four plain
    // strings, independent of the framework struct.
    EXPECT_EQ(CookieRecord(cookie), testsupport::CookieRecord(c.name, c.value, c.domain, c.path));
  }
}

}  // namespace
