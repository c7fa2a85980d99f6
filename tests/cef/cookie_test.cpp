// The browser stand-in's cookie store: browser rules, page loads, the global manager's visits.
#include <algorithm>
#include <future>

#include "browser_fixture.h"

namespace {

using testsupport::BrowserTest;

std::string Cookies() { return testsupport::ControlText(CefHost_Cookies); }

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " " + c.header);
    CefHost_ClearCookies();
    CefHost_SetCookie(c.url, c.header);
    EXPECT_EQ(c.stored, Cookies());
  }
  EXPECT_EQ(0, CefHost_SetCookie(nullptr, "n=v"));
  EXPECT_EQ(0, CefHost_SetCookie("https://a.example.com/", nullptr));
  EXPECT_EQ(0, CefHost_SetCookie("ftp://a.example.com/", "n=v"));
}

TEST(CookieRules, AReplacedCookieKeepsItsPlaceAndAnExpiredOneGoes) {
  CefHost_ClearCookies();
  for (const char* h : {"a=1", "b=2", "c=3", "a=4", "b=x; Max-Age=0", "c=5; Path=/other"})
    CefHost_SetCookie("https://h.example.com/", h);
  EXPECT_EQ("a\t4\th.example.com\t/\nc\t3\th.example.com\t/\nc\t5\th.example.com\t/other\n", Cookies());
  char small[4] = "zzz";
  EXPECT_EQ(static_cast<int>(Cookies().size()), CefHost_Cookies(small, sizeof small));
  EXPECT_STREQ("a\t4", small);
  EXPECT_EQ(static_cast<int>(Cookies().size()), CefHost_Cookies(small, -5));
}

class CookieLoads : public BrowserTest {
 protected:
  void SetUp() override {
    CefHost_ClearCookies();
    BrowserTest::SetUp();
  }
  void TearDown() override {
    BrowserTest::TearDown();
    CefHost_OfferNoCookieManager(0);
  }
};

TEST_F(CookieLoads, CookiesOfEveryHopAreStoredAndSentBack) {
  server.Redirect("/start", "/pub/login", {"hop=1; Path=/"});
  server.Page("/pub/login", "<p>in</p>", {"session=s1", "wide=w; Path=/; Domain=127.0.0.1"});
  OpenUrl(server.Url("/start"));
  EXPECT_EQ("hop\t1\t127.0.0.1\t/\nsession\ts1\t127.0.0.1\t/pub\nwide\tw\t127.0.0.1\t/\n", Cookies());
  ASSERT_EQ(1u, server.RequestsTo("/pub/login").size());
  EXPECT_EQ("hop=1", server.RequestsTo("/pub/login")[0].Header("Cookie"));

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
  CefPostTask(TID_UI, base::BindOnce(+[](std::promise<void>* m) { m->set_value(); }, &marker));
  return ran.wait_for(std::chrono::milliseconds(testsupport::kWaitMs)) == std::future_status::ready;
}

class RecordingVisitor : public CefCookieVisitor {
 public:
  explicit RecordingVisitor(testsupport::RecordingClient* waitOn) : waitOn_(waitOn) {}
  bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) override {
    std::lock_guard lock(mutex);
    visits.push_back(CefString(&cookie.name).ToString() + "=" + CefString(&cookie.value).ToString() + "@" +
                     CefString(&cookie.domain).ToString() + CefString(&cookie.path).ToString() + " " +
                     std::to_string(count) + "/" + std::to_string(total));
    onUi = onUi && CefCurrentlyOn(TID_UI);
    deleteCookie = CefString(&cookie.name).ToString() == "drop";
    return true;
  }
  std::mutex mutex;
  std::vector<std::string> visits;
  bool onUi = true;
  testsupport::RecordingClient* waitOn_;
  IMPLEMENT_REFCOUNTING(RecordingVisitor);
};

TEST_F(CookieLoads, TheGlobalManagerVisitsOnTheUiThreadInFirstSetOrder) {
  server.Page("/login", "<p>x</p>", {"z=1", "drop=2", "vadem-jwt=token; Path=/"});
  OpenUrl(server.Url("/login"));
  CefHost_SetCookie("https://other.example.com/", "late=3; Domain=example.com");
  auto manager = CefCookieManager::GetGlobalManager(nullptr);
  ASSERT_TRUE(manager);
  CefRefPtr<RecordingVisitor> visitor = new RecordingVisitor(client.get());
  ASSERT_TRUE(manager->VisitAllCookies(visitor));
  ASSERT_TRUE(UiTasksRan());
  std::lock_guard lock(visitor->mutex);
  EXPECT_EQ((std::vector<std::string>{"z=1@127.0.0.1/ 0/4", "drop=2@127.0.0.1/ 1/4", "vadem-jwt=token@127.0.0.1/ 2/4",
                                      "late=3@.example.com/ 3/4"}),
            visitor->visits);
  EXPECT_TRUE(visitor->onUi);
  EXPECT_EQ(std::string::npos, Cookies().find("drop"));
}

// A visitor sees the framework's structs: an empty field holds no text at all.
TEST_F(CookieLoads, AnEmptyValueReachesTheVisitorWithoutText) {
  struct CopyingVisitor : CefCookieVisitor {
    bool Visit(const CefCookie& cookie, int, int, bool&) override {
      cookies.push_back(cookie);
      return true;
    }
    std::vector<CefCookie> cookies;  // touched on the UI thread only until the marker ran
    IMPLEMENT_REFCOUNTING(CopyingVisitor);
  };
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
  CefHost_OfferNoCookieManager(1);
  EXPECT_EQ(nullptr, CefCookieManager::GetGlobalManager(nullptr));
  CefHost_OfferNoCookieManager(0);
  EXPECT_TRUE(CefCookieManager::GetGlobalManager(nullptr));
}

}  // namespace
