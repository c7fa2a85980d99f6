// Service sources tested directly: value encodings, the cookie reader and its
// file's records, the GraphQL value forms, task lists and cursors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bpy_tree.h"
#include "graphql_document.h"
#include "http_exchange.h"
#include "library_path_stub.h"
#include "secret_file.h"
#include "session_cookie.h"
#include "text.h"

using namespace ostrivel;

namespace {

using ostrivel::http::EncodeQueryValue;

// Letters, digits and -_.~!*'() pass unchanged; every other byte becomes %XX in upper-case hex,
// one escape per byte of a multi-byte character.
TEST(QueryValueEncoding, EncodesByteByByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b&c", "a%20b%26c"},
      {"x-y_z.~", "x-y_z.~"},
      {"\xC3\xA9", "%C3%A9"},
      {"!*'()", "!*'()"},
      {"/1D/objectsdata/", "%2F1D%2Fobjectsdata%2F"},
      {"+=?#%\r\n", "%2B%3D%3F%23%25%0D%0A"},
      {std::string("\0\xff", 2), "%00%FF"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EncodeQueryValue(in), out) << in;
  // The integer overload writes the number in plain decimal, including the minus sign.
  EXPECT_EQ(EncodeQueryValue(-12), "-12");
}

// Floating-point values are truncated toward zero and booleans become 1 or 0. Strings, null and
// floating-point values too large for int throw.
TEST(JsonInt, ConvertsLikeTheReplyReader) {
  using nlohmann::json;
  EXPECT_EQ(ostrivel::http::JsonInt(json(12.7)), 12);
  EXPECT_EQ(ostrivel::http::JsonInt(json(-12.7)), -12);
  EXPECT_EQ(ostrivel::http::JsonInt(json(true)), 1);
  EXPECT_EQ(ostrivel::http::JsonInt(json(false)), 0);
  EXPECT_EQ(ostrivel::http::JsonInt(json(42)), 42);
  EXPECT_THROW(ostrivel::http::JsonInt(json("12")), std::exception);
  EXPECT_THROW(ostrivel::http::JsonInt(json(nullptr)), std::exception);
  EXPECT_THROW(ostrivel::http::JsonInt(json(1e300)), std::exception);
  // Integers beyond int would wrap (4294967335 is 39 once cut to 32 bits).
  EXPECT_EQ(ostrivel::http::JsonInt(json(2147483647)), 2147483647);
  EXPECT_EQ(ostrivel::http::JsonInt(json(-2147483647 - 1)), -2147483647 - 1);
  for (const char* text : {"4294967335", "2147483648", "-2147483649", "18446744073709551615"})
    EXPECT_THROW(ostrivel::http::JsonInt(json::parse(text)), std::out_of_range) << text;
}

// Only a whole path component named exactly bpy_ostrivel counts, case included. The first such
// folder wins, and the last component never counts because it is the file. With no match the
// result is the empty string.
TEST(CookieFilePath, UsesTheFirstFolderNamedAsTheDataFolder) {
  const struct {
    const char* library;
    const char* cookieFile;
  } cases[] = {
      {"/a/bpy_ostrivel/bin/lib.so", "/a/bpy_ostrivel/temp_data/cookies/OstrivelCookie.txt"},
      {"bpy_ostrivel/lib.so", "bpy_ostrivel/temp_data/cookies/OstrivelCookie.txt"},
      {"/a/bpy_ostrivel/x/bpy_ostrivel/lib.so", "/a/bpy_ostrivel/temp_data/cookies/OstrivelCookie.txt"},
      // Inside another folder's name the marker is no folder of its own.
      {"/a/bpy_ostrivel_old/b/bpy_ostrivel/lib.so", "/a/bpy_ostrivel_old/b/bpy_ostrivel/temp_data/cookies/OstrivelCookie.txt"},
      {"/a/my_bpy_ostrivel/lib.so", ""},
      {"/a/bpy_ostrivel_old/lib.so", ""},
      {"/a/bpy_ostrivel", ""},  // a file, not a folder
      {"/a/BPY_ostrivel/lib.so", ""},
      {"/a/lib.so", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ostrivel::CookieFilePathFor(c.library), c.cookieFile) << c.library;
}

struct CookieCase {
  const char* name;
  std::string file;
  std::string expected;
};

// Builds one four-line record followed by a blank line; eol lets a case use \r\n line endings.
std::string Rec(const std::string& name, const std::string& value, const std::string& domain,
                const std::string& eol = "\n") {
  return "Cookie Name: " + name + eol + "Cookie Value: " + value + eol +
         "Cookie Domain: " + domain + eol + "Cookie Path: /" + eol + eol;
}

// A record counts when its domain ends in .ostrivel.example, case ignored, at a dot boundary. Keys
// must match "Cookie Name: " exactly, blank included, and a later key line replaces an earlier
// one. Trailing blanks are trimmed but leading blanks are not. Each match adds name=value; in file
// order.
TEST(SessionCookieReader, FollowsTheRecordRules) {
  const std::string d = ".ostrivel.example";
  const CookieCase cases[] = {
      {"one record", Rec("sid", "abc", d), "sid=abc;"},
      {"crlf and trailing blanks",
       "Cookie Name: sid \t\r\nCookie Value: abc\t \r\nCookie Domain: " + d + "  \r\n\r\n",
       "sid=abc;"},
      {"subdomain counts", Rec("sid", "1", "api" + d), "sid=1;"},
      {"bare domain does not", Rec("sid", "1", "ostrivel.example"), ""},
      {"other domain", Rec("sid", "1", ".other.example"), ""},
      {"domain inside another name", Rec("sid", "1", ".ostrivel.example.evil.net"), ""},
      {"domain as a name's tail without a dot", Rec("sid", "1", "evilostrivel.example"), ""},
      {"deeper name counts", Rec("sid", "1", "a.b.ostrivel.example"), "sid=1;"},
      {"case does not matter", Rec("sid", "1", ".Ostrivel.EXAMPLE"), "sid=1;"},
      {"duplicate names in file order", Rec("a", "1", d) + Rec("a", "2", d), "a=1;a=2;"},
      {"several empty lines", Rec("a", "1", d) + "\n\n\n" + Rec("b", "2", d), "a=1;b=2;"},
      {"last record without blank line",
       "Cookie Name: a\nCookie Value: 1\nCookie Domain: " + d, "a=1;"},
      {"empty value", "Cookie Name: a\nCookie Value: \nCookie Domain: " + d + "\n\n", "a=;"},
      {"no value line", "Cookie Name: a\nCookie Domain: " + d + "\n\n", "a=;"},
      {"no name line", "Cookie Value: 1\nCookie Domain: " + d + "\n\n", ""},
      {"other capitalisation ignored",
       "cookie name: a\nCookie Name: b\nCookie Value: 1\nCookie Domain: " + d + "\n\n", "b=1;"},
      {"colon without blank ignored",
       "Cookie Name: a\nCookie Value:1\nCookie Domain: " + d + "\n\n", "a=;"},
      {"value keeps later separators",
       "Cookie Name: a\nCookie Value: x: y: z\nCookie Domain: " + d + "\n\n", "a=x: y: z;"},
      {"later key replaces earlier",
       "Cookie Name: a\nCookie Name: b\nCookie Value: 1\nCookie Domain: " + d + "\n\n", "b=1;"},
      {"leading blanks stay", "Cookie Name:  a\nCookie Value: 1\nCookie Domain: " + d + "\n\n",
       " a=1;"},
      {"empty file", "", ""},
      {"bytes copied as they stand", Rec("n", "a%20b\"c;", d), "n=a%20b\"c;;"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.file);
    EXPECT_EQ(ostrivel::SessionCookieFrom(in, d), c.expected) << c.name;
  }
}

// A missing file and a path with no data folder both return an empty cookie and print the same
// single line.
TEST(SessionCookieReader, MissingFileSaysSoWithoutValue) {
  g_libraryPath = L"/nonexistent/bpy_ostrivel/bin/lib.so";
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReadSessionCookie(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "cookie file not found, 请先登录\n");
  g_libraryPath = L"/no/data/folder/lib.so";
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReadSessionCookie(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "cookie file not found, 请先登录\n");
}

// A record goes in whole or not at all: when a write stops short (a full disk; here a file size
// limit, in a child process so that nothing else meets it), the piece that got in is cut off again
// and the next record follows the last whole one.
TEST(SecretFile, AShortWriteLeavesNoPieceBehind) {
  const auto root = testsupport::NewTempDir("secret");
  // Each record ends in a blank line, so the file's expected contents are simply the two records
  // joined.
  const std::string first = "first\r\n\r\n", last = "last\r\n\r\n";
  ASSERT_TRUE(AppendToSecretFile(root.string(), "cookies/c.txt", first));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    // The child exits 0 only if all three hold: the 4096-byte limit is set, the 20 KiB append
    // fails, and the short record after it still succeeds.
    const bool whole = setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                       !AppendToSecretFile(root.string(), "cookies/c.txt", std::string(20 << 10, 'x')) &&
                       AppendToSecretFile(root.string(), "cookies/c.txt", last);
    // _exit skips exit handlers and the test framework's teardown in the forked copy.
    _exit(whole ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(root / "cookies" / "c.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Nothing of the 20 KiB write may remain between the two records.
  EXPECT_EQ(text.str(), first + last);
  testsupport::fs::remove_all(root);
}

// Quotes, backslashes and control characters are escaped as in JSON, while braces and valid UTF-8
// pass unchanged. A truncated two-byte sequence throws.
TEST(GraphqlValues, StringValuesEscapeLikeJson) {
  using ostrivel::graphql::StringValue;
  EXPECT_EQ(StringValue(""), "\"\"");
  EXPECT_EQ(StringValue("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(StringValue("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\"");
  EXPECT_EQ(StringValue(std::string("\x01", 1)), "\"\\u0001\"");
  EXPECT_EQ(StringValue("{x} \xC3\xA9"), "\"{x} \xC3\xA9\"");
  EXPECT_THROW(StringValue("bad \xC3"), std::exception);
  EXPECT_EQ(ostrivel::graphql::IntValue(-1), "-1");
  EXPECT_EQ(ostrivel::graphql::IntValue(0), "0");
  EXPECT_EQ(ostrivel::graphql::StringListValue({}), "[]");
  EXPECT_EQ(ostrivel::graphql::StringListValue({"a", ""}), "[\"a\",\"\"]");
}

// The text is cut at every single space. Two spaces leave an empty item between them and a leading
// space gives an empty first item. One trailing space adds nothing, while two trailing spaces add
// one empty item.
TEST(GraphqlValues, TaskListCutsAtBlanksOnly) {
  using V = std::vector<std::string>;
  const std::pair<std::string, V> cases[] = {
      {"a b", {"a", "b"}},
      {"a  b", {"a", "", "b"}},
      {" a", {"", "a"}},
      {"a ", {"a"}},
      {"a  ", {"a", ""}},
      {"", {}},
      {" ", {""}},
      {"a\tb c\nd", {"a\tb", "c\nd"}},
      {"x x", {"x", "x"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ostrivel::graphql::TaskListFromText(in), out) << in;
}

TEST(GraphqlValues, CursorIsLocalTime) {
  // tzset must run after setenv for the local-time functions to use the new zone.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  // 2026-12-31 23:55:00 +08:00
  const std::time_t t = 1798732500;
  EXPECT_EQ(ostrivel::graphql::CursorText(t), "2026-12-31 23:55:00");
  EXPECT_EQ(ostrivel::graphql::CursorText(t + 600), "2027-01-01 00:05:00");
  setenv("TZ", "UTC", 1);
  tzset();
  // In UTC the same instant reads eight hours earlier than in the +08:00 zone.
  EXPECT_EQ(ostrivel::graphql::CursorText(t), "2026-12-31 15:55:00");
}

TEST(TextConversion, RoundTripsAndReplacesMalformed) {
  EXPECT_EQ(ostrivel::WideFromUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), L"a\u00e9\u4e2d\U0001F600");
  EXPECT_EQ(ostrivel::Utf8FromWide(L"a\u00e9\u4e2d\U0001F600"), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // Each malformed byte becomes one U+FFFD, so the two-byte overlong sequence gives two
  // replacement characters.
  EXPECT_EQ(ostrivel::WideFromUtf8("a\xFF" "b\xC0\xAF"), L"a\uFFFDb\uFFFD\uFFFD");
  EXPECT_TRUE(ostrivel::IsValidUtf8("\xEF\xBF\xBD ok"));
  // This sequence encodes a UTF-16 surrogate, which UTF-8 does not allow.
  EXPECT_FALSE(ostrivel::IsValidUtf8("\xED\xA0\x80"));
}

}  // namespace
