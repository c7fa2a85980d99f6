// The browser stand-in's cookie store: browser rules, page loads, the global manager's visits.
#include <httplib.h>

#include <algorithm>
#include <future>
#include <thread>

#include "browser_fixture.h"
#include "cookie_store.h"

namespace {

using testsupport::BrowserTest;

// Returns the whole cookie store as text, one line per cookie with name, value, domain and path
// separated by tabs and ended by a newline; it is empty when nothing is stored.
std::string Cookies() { return testsupport::ControlText(CefHost_Cookies); }

// Each case empties the store, sets one header as if from that page and compares the whole store,
// so an empty expected text means the cookie was refused. Without Path the default is the URL path
// up to its last slash: "/x/y" gives "/x", "/x" gives "/". A Domain is lowercased, gains a leading
// dot, and must be the host or one of its parents that is not a public suffix.
TEST(CookieRules, SetCookieFollowsTheBrowsersDomainAndPathRules) {
  const struct {
    const char* url;
    const char* header;
    const char* stored;  // "" when rejected
  } cases[] = {
      {"https://a.example.com/x/y", "n=v", "n\tv\ta.example.com\t/x\n"},
      {"https://a.example.com/x", "n=v", "n\tv\ta.example.com\t/\n"},
      {"https://a.example.com/x/y", "n=v; Path=relative", "n\tv\ta.example.com\t/x\n"},
      {"https://a.example.com/", "n=v; Path=/p; Secure; HttpOnly", "n\tv\ta.example.com\t/p\n"},
      {"https://a.example.com/x", "n = v ; Domain=.Example.COM", "n\tv\t.example.com\t/\n"},
      {"https://example.com/", "n=v; Domain=example.com", "n\tv\t.example.com\t/\n"},
      {"https://127.0.0.1:8443/login", "vadem-jwt=t; Domain=127.0.0.1; Path=/", "vadem-jwt\tt\t127.0.0.1\t/\n"},
      {"https://a.example.com/", "n=v; Domain=other.com", ""},
      {"https://a.example.com/", "n=v; Domain=com", ""},
      {"https://a.example.com/", "n=v; Domain=b.a.example.com", ""},
      {"https://127.0.0.1/", "n=v; Domain=0.0.1", ""},
      {"http://a.example.com/", "n=v; Secure", ""},
      {"https://a.example.com/", "=v", ""},
      {"https://a.example.com/", "novalue", ""},
      {"https://a.example.com/", "n=v\x01", ""},
      {"https://a.example.com/", "n=v; Max-Age=0", ""},
      {"https://a.example.com/", "n=v; Expires=Thu, 01 Jan 1970 00:00:01 GMT", ""},
      // The public suffix list: no cookie for a suffix, a suffix host keeps its own cookies.
      {"https://a.example.co.uk/", "n=v; Domain=co.uk", ""},
      {"https://a.example.co.uk/", "n=v; Domain=example.co.uk", "n\tv\t.example.co.uk\t/\n"},
      {"https://me.github.io/", "n=v; Domain=github.io", ""},
      {"https://me.github.io/", "n=v; Domain=me.github.io", "n\tv\t.me.github.io\t/\n"},
      {"https://github.io/", "n=v; Domain=github.io", "n\tv\tgithub.io\t/\n"},
      {"https://localhost/", "n=v; Domain=localhost", "n\tv\tlocalhost\t/\n"},
      // Control characters refuse the cookie wherever they are; tabs may only separate.
      {"https://a.example.com/", "n=v; Path=/a\rb", ""},
      {"https://a.example.com/", "n=v; Path=/a\tb", ""},
      {"https://a.example.com/", "n=v; Path=/a\nb", ""},
      {"https://a.example.com/", "n=v; Domain=exa\x7fmple.com", ""},
      {"https://a.example.com/", "n=a\tb", ""},
      {"https://a.example.com/", "n\x1f=v", ""},
      {"https://a.example.com/", "n=v;\tPath=/p\t", "n\tv\ta.example.com\t/p\n"},
      // An address page's host is the address without its port; IPv6 keeps its brackets.
      {"https://[::1]:8443/", "n=v", "n\tv\t[::1]\t/\n"},
      {"https://[::1]:8443/", "n=v; Domain=[::1]", "n\tv\t[::1]\t/\n"},
      // Name prefixes: "__Secure-" only with Secure, "__Host-" also only for its host and "/".
      {"https://a.example.com/x", "__Host-n=v; Secure; Path=/", "__Host-n\tv\ta.example.com\t/\n"},
      {"https://a.example.com/", "__Host-n=v; Secure; Path=/; Domain=a.example.com", ""},
      {"https://a.example.com/", "__Host-n=v; Path=/", ""},
      {"https://a.example.com/", "__Host-n=v; Secure; Path=/p", ""},
      {"https://a.example.com/", "__Host-n=v; Secure", ""},
      {"https://a.example.com/", "__host-n=v; Secure; Path=/p", ""},
      {"https://a.example.com/", "__Secure-n=v; Secure; Domain=example.com", "__Secure-n\tv\t.example.com\t/\n"},
      {"https://a.example.com/", "__Secure-n=v", ""},
      {"https://a.example.com/", "__SECURE-n=v; HttpOnly", ""},
      {"https://a.example.com/", "_Secure-n=v", "_Secure-n\tv\ta.example.com\t/\n"},
      // SameSite=None only on a Secure cookie.
      {"https://a.example.com/", "n=v; SameSite=None; Secure", "n\tv\ta.example.com\t/\n"},
      {"https://a.example.com/", "n=v; SameSite=none", ""},
      {"https://a.example.com/", "n=v; SameSite=Lax", "n\tv\ta.example.com\t/\n"},
  };
  // Clearing before each case keeps one case's cookie from changing the next; the trace names the
  // failing URL and header.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " " + c.header);
    CefHost_ClearCookies();
    CefHost_SetCookie(c.url, c.header);
    EXPECT_EQ(c.stored, Cookies());
  }
  // A missing URL or header, or a scheme other than http and https, stores nothing and returns 0;
  // the other tests read 1 as stored.
  EXPECT_EQ(0, CefHost_SetCookie(nullptr, "n=v"));
  EXPECT_EQ(0, CefHost_SetCookie("https://a.example.com/", nullptr));
  EXPECT_EQ(0, CefHost_SetCookie("ftp://a.example.com/", "n=v"));
}

// Traced: a, b and c go to "/"; "a=1" again keeps a's place; "b=x; Max-Age=0" deletes b; "c=5;
// Path=/other" is a second c beside the one on "/"; d follows; "c=6" replaces c=3 and, with its
// new value, counts as created after d; e goes to "/other/deeper". Ordered by path length, then by
// creation, this gives e, c=5, a, d, c=6.
TEST(CookieRules, CookiesComeLongestPathFirstThenEarliestCreated) {
  CefHost_ClearCookies();
  // Set again with its value a cookie keeps its creation; with a new value it is a new cookie.
  for (const char* h : {"a=1", "b=2", "c=3", "a=1", "b=x; Max-Age=0", "c=5; Path=/other", "d=4", "c=6",
                        "e=7; Path=/other/deeper"})
    CefHost_SetCookie("https://h.example.com/", h);
  EXPECT_EQ("e\t7\th.example.com\t/other/deeper\nc\t5\th.example.com\t/other\na\t1\th.example.com\t/\n"
            "d\t4\th.example.com\t/\nc\t6\th.example.com\t/\n",
            Cookies());
  // The return is the full length whatever the buffer holds; a 4-byte buffer gets the first 3
  // characters and a terminating NUL.
  char small[4] = "zzz";
  EXPECT_EQ(static_cast<int>(Cookies().size()), CefHost_Cookies(small, sizeof small));
  EXPECT_STREQ("e\t7", small);
  // A negative size still returns the full length.
  EXPECT_EQ(static_cast<int>(Cookies().size()), CefHost_Cookies(small, -5));
}

// The string_view literals keep their embedded NUL, which a C string would end at, so each header
// reaches SetFromHeader whole; a NUL in the value, the path, the name or at the very end refuses
// the cookie, and the store stays empty.
TEST(CookieRules, ANulAnywhereRefusesTheCookie) {
  using namespace std::string_view_literals;
  const auto url = cefhost::ParseUrl("https://a.example.com/");
  ASSERT_TRUE(url);
  CefHost_ClearCookies();
  for (const auto header : {"n=v\0x"sv, "n=v; Path=/a\0b"sv, "n\0=v"sv, "n=v; Secure\0"sv})
    EXPECT_FALSE(cefhost::GlobalCookies().SetFromHeader(*url, header));
  EXPECT_EQ("", Cookies());
}

// Every case first stores a Secure cookie s on "/p" from an https page, then tries the header from
// the given page. A plain http page may not overwrite, delete, or cover s with an s on a path
// within "/p" or from a parent domain; an s on a path outside "/p", or another name, is accepted.
TEST(CookieRules, AnInsecureOriginLeavesSecureCookiesAlone) {
  const struct {
    const char* url;
    const char* header;
    bool stored;
  } cases[] = {
      {"http://a.example.com/p", "s=attacker; Path=/p", false},              // overwrite
      {"http://a.example.com/p", "s=attacker; Path=/p/deeper", false},       // shadow on a longer path
      {"http://a.example.com/p", "s=x; Path=/p; Max-Age=0", false},          // delete
      {"http://b.a.example.com/", "s=x; Domain=example.com; Path=/p", false}, // cover from a wider domain
      {"http://a.example.com/", "s=x; Path=/elsewhere", true},               // on another path
      {"http://a.example.com/", "s=x", true},                                // "/" is not on "/p"
      {"http://a.example.com/p", "other=x; Path=/p", true},
      {"https://a.example.com/", "s=renewed; Secure; Path=/p", true},        // a secure origin may
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " " + c.header);
    CefHost_ClearCookies();
    ASSERT_EQ(1, CefHost_SetCookie("https://a.example.com/", "s=secret; Secure; HttpOnly; Path=/p"));
    EXPECT_EQ(c.stored ? 1 : 0, CefHost_SetCookie(c.url, c.header));
    const std::string cookies = Cookies();
    // The secret value is gone only after the https renewal; in the other accepted cases the new s
    // is stored beside the secure one.
    EXPECT_EQ(c.stored && std::string(c.header).rfind("s=renewed", 0) == 0,
              cookies.find("s\tsecret\t") == std::string::npos)
        << cookies;
  }
}

// Counts occurrences of the domain with a tab on each side, so "example.com" does not count
// ".example.com" or "app.example.com".
int CountOf(const std::string& cookies, const std::string& domain) {
  int n = 0;
  for (size_t at = cookies.find("\t" + domain + "\t"); at != std::string::npos;
       at = cookies.find("\t" + domain + "\t", at + 1))
    ++n;
  return n;
}

// Three floods. One host sets 3000 cookies: between 150 and 180 of its own remain, the newest kept
// and the oldest gone, and another domain's secure session cookie stays. Then the session's own
// domain sets 500 to ".example.com": with "app.example.com" counted together it stays within 180,
// the secure cookie and the newest kept. Then 20 sites set 180 each, 3600 in all, and the store
// holds at most 3300 while the secure cookie survives.
TEST(CookieRules, EachDomainKeepsItsNewestAndItsSecureCookiesWithinItsLimit) {
  CefHost_ClearCookies();
  ASSERT_EQ(1, CefHost_SetCookie("https://app.example.com/", "vadem-jwt=token; Secure; HttpOnly; Path=/"));
  // Another site floods the store: its own cookies are limited, the session stays.
  for (int i = 0; i < 3000; ++i)
    ASSERT_EQ(1, CefHost_SetCookie("https://tracker.example.net/", ("t" + std::to_string(i) + "=x").c_str()));
  std::string cookies = Cookies();
  EXPECT_NE(std::string::npos, cookies.find("vadem-jwt\ttoken\t")) << cookies.substr(0, 200);
  EXPECT_LE(CountOf(cookies, "tracker.example.net"), 180);
  EXPECT_GE(CountOf(cookies, "tracker.example.net"), 150);
  EXPECT_NE(std::string::npos, cookies.find("t2999\tx\t"));
  EXPECT_EQ(std::string::npos, cookies.find("t0\tx\t"));
  // The session's own domain floods itself: insecure cookies go first, the newest stay.
  for (int i = 0; i < 500; ++i)
    ASSERT_EQ(1, CefHost_SetCookie("https://www.example.com/", ("w" + std::to_string(i) + "=x; Domain=example.com").c_str()));
  cookies = Cookies();
  EXPECT_NE(std::string::npos, cookies.find("vadem-jwt\ttoken\t"));
  EXPECT_LE(CountOf(cookies, ".example.com") + CountOf(cookies, "app.example.com"), 180);
  EXPECT_NE(std::string::npos, cookies.find("w499\tx\t"));
  // Across many sites the whole store is bounded, secure cookies going last.
  for (int site = 0; site < 20; ++site)
    for (int i = 0; i < 180; ++i)
      CefHost_SetCookie(("https://s" + std::to_string(site) + ".example/").c_str(), ("c" + std::to_string(i) + "=x").c_str());
  cookies = Cookies();
  // Each stored cookie ends with one newline, so newlines count cookies.
  EXPECT_LE(std::count(cookies.begin(), cookies.end(), '\n'), 3300);
  EXPECT_NE(std::string::npos, cookies.find("vadem-jwt\ttoken\t"));
  CefHost_ClearCookies();
}

class CookieLoads : public BrowserTest {
 protected:
  // The store is emptied before the browser starts, so a page load finds no cookie from an earlier
  // test.
  void SetUp() override {
    CefHost_ClearCookies();
    BrowserTest::SetUp();
  }
  void TearDown() override {
    BrowserTest::TearDown();
    // Offering the cookie manager again after each test keeps a test that turned it off from
    // affecting the next.
    CefHost_OfferNoCookieManager(0);
  }
};

TEST_F(CookieLoads, CookiesOfEveryHopAreStoredAndSentBack) {
  server.Redirect("/start", "/pub/login", {"hop=1; Path=/"});
  server.Page("/pub/login", "<p>in</p>", {"session=s1", "wide=w; Path=/; Domain=127.0.0.1"});
  OpenUrl(server.Url("/start"));
  EXPECT_EQ("session\ts1\t127.0.0.1\t/pub\nhop\t1\t127.0.0.1\t/\nwide\tw\t127.0.0.1\t/\n", Cookies());
  ASSERT_EQ(1u, server.RequestsTo("/pub/login").size());
  EXPECT_EQ("hop=1", server.RequestsTo("/pub/login")[0].Header("Cookie"));

  // "/pub/next" lies under "/pub", so session is sent as well as the two cookies on "/".
  server.Page("/pub/next", "<p>next</p>");
  OpenUrl(server.Url("/pub/next"));
  ASSERT_EQ(1u, server.RequestsTo("/pub/next").size());
  // Longer paths first, then in the order set.
  EXPECT_EQ("session=s1; hop=1; wide=w", server.RequestsTo("/pub/next")[0].Header("Cookie"));
}

// A marker task posted after what was asked of the UI thread: once it ran, all that has.
bool UiTasksRan() {
  std::promise<void> marker;
  auto ran = marker.get_future();
  // The unary plus turns the capture-less lambda into a plain function pointer for BindOnce, which
  // binds the promise's address to it.
  CefPostTask(TID_UI, base::BindOnce(+[](std::promise<void>* m) { m->set_value(); }, &marker));
  // Waits at most kWaitMs.
  return ran.wait_for(std::chrono::milliseconds(testsupport::kWaitMs)) == std::future_status::ready;
}

// The https page redirects to a plain http server on the same address but another port; the
// store's host has no port, so that page may set cookies for the same host, yet the Secure session
// cookie set with the redirect must keep its value.
TEST_F(CookieLoads, PlainHttpOnTheSameHostCannotReplaceTheSecureSessionCookie) {
  httplib::Server plain;
  plain.Get("/evil", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "vadem-jwt=ATTACKER; Path=/");
    res.set_content("<p>evil</p>", "text/html");
  });
  // bind_to_any_port picks a free port; listening then runs on its own thread until stop, and the
  // join comes before the store is checked.
  const int port = plain.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { plain.listen_after_bind(); });
  server.Redirect("/login", "http://127.0.0.1:" + std::to_string(port) + "/evil",
                  {"vadem-jwt=token; Secure; HttpOnly; Path=/"});
  OpenUrl(server.Url("/login"));
  plain.stop();
  serving.join();
  EXPECT_EQ("vadem-jwt\ttoken\t127.0.0.1\t/\n", Cookies());
}

// Records each visit as "name=value@domainpath index/total" under the mutex, since visits run on
// the UI thread and the test reads the list afterwards.
class RecordingVisitor : public CefCookieVisitor {
 public:
  explicit RecordingVisitor(testsupport::RecordingClient* waitOn) : waitOn_(waitOn) {}
  bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) override {
    std::lock_guard lock(mutex);
    visits.push_back(CefString(&cookie.name).ToString() + "=" + CefString(&cookie.value).ToString() + "@" +
                     CefString(&cookie.domain).ToString() + CefString(&cookie.path).ToString() + " " +
                     std::to_string(count) + "/" + std::to_string(total));
    // Stays true only while every visit ran on the UI thread.
    onUi = onUi && CefCurrentlyOn(TID_UI);
    // Asks that a cookie named "drop" be deleted; returning true continues the visit.
    deleteCookie = CefString(&cookie.name).ToString() == "drop";
    return true;
  }
  std::mutex mutex;
  std::vector<std::string> visits;
  bool onUi = true;
  testsupport::RecordingClient* waitOn_;
  IMPLEMENT_REFCOUNTING(RecordingVisitor);
};

// "/login" sets z, drop and vadem-jwt on "/" (the URL path up to its last slash) and deep on
// "/login/x"; late comes afterwards for ".example.com". Visits go longest path first, then by
// creation: deep, z, drop, vadem-jwt, late, each with its 0-based index of 5.
TEST_F(CookieLoads, TheGlobalManagerVisitsOnTheUiThreadLongestPathFirstThenEarliest) {
  server.Page("/login", "<p>x</p>", {"z=1", "drop=2", "vadem-jwt=token; Path=/", "deep=4; Path=/login/x"});
  OpenUrl(server.Url("/login"));
  CefHost_SetCookie("https://other.example.com/", "late=3; Domain=example.com");
  auto manager = CefCookieManager::GetGlobalManager(nullptr);
  ASSERT_TRUE(manager);
  CefRefPtr<RecordingVisitor> visitor = new RecordingVisitor(client.get());
  ASSERT_TRUE(manager->VisitAllCookies(visitor));
  ASSERT_TRUE(UiTasksRan());
  std::lock_guard lock(visitor->mutex);
  EXPECT_EQ((std::vector<std::string>{"deep=4@127.0.0.1/login/x 0/5", "z=1@127.0.0.1/ 1/5", "drop=2@127.0.0.1/ 2/5",
                                      "vadem-jwt=token@127.0.0.1/ 3/5", "late=3@.example.com/ 4/5"}),
            visitor->visits);
  EXPECT_TRUE(visitor->onUi);
  // drop was deleted after it was visited.
  EXPECT_EQ(std::string::npos, Cookies().find("drop"));
}

// A visitor sees the framework's structs: an empty field holds no text at all.
TEST_F(CookieLoads, AnEmptyValueReachesTheVisitorWithoutText) {
  // Copies each cookie it is given so the test can check it after the visit ends.
  struct CopyingVisitor : CefCookieVisitor {
    bool Visit(const CefCookie& cookie, int, int, bool&) override {
      cookies.push_back(cookie);
      return true;
    }
    std::vector<CefCookie> cookies;  // touched on the UI thread only until the marker ran
    IMPLEMENT_REFCOUNTING(CopyingVisitor);
  };
  // "empty=" is accepted with an empty value, unlike "novalue" with no "=", which is refused.
  ASSERT_EQ(1, CefHost_SetCookie("https://a.example.com/", "empty=; Path=/"));
  CefRefPtr<CopyingVisitor> visitor = new CopyingVisitor();
  ASSERT_TRUE(CefCookieManager::GetGlobalManager(nullptr)->VisitAllCookies(visitor));
  ASSERT_TRUE(UiTasksRan());
  ASSERT_EQ(1u, visitor->cookies.size());
  const CefCookie& cookie = visitor->cookies[0];
  EXPECT_EQ(nullptr, cookie.value.str);
  EXPECT_EQ(0u, cookie.value.length);
  EXPECT_EQ("empty", CefString(&cookie.name).ToString());
  EXPECT_EQ("a.example.com", CefString(&cookie.domain).ToString());
  EXPECT_EQ("/", CefString(&cookie.path).ToString());
}

TEST_F(CookieLoads, NoManagerWhenTheStandInOffersNone) {
  // With 1 the global manager is null; 0 brings it back.
  CefHost_OfferNoCookieManager(1);
  EXPECT_EQ(nullptr, CefCookieManager::GetGlobalManager(nullptr));
  CefHost_OfferNoCookieManager(0);
  EXPECT_TRUE(CefCookieManager::GetGlobalManager(nullptr));
}

}  // namespace
