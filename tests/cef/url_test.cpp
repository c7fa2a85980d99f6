// Page addresses: references resolved as RFC 3986 resolves them, and request targets sent as resolved.
#include <string>

#include "browser_fixture.h"
#include "url.h"

namespace {

using testsupport::BrowserTest;

TEST(PageAddresses, ReferencesResolveAgainstTheirBase) {
  const auto base = cefhost::ParseUrl("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  const struct {
    const char* reference;
    const char* resolved;  // "" when the result is no http(s) address with a host
  } cases[] = {
      // The normal examples.
      {"g:h", ""},  // "g:h": no page address
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g/"},  // "http://g", whose target is "/"
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // The abnormal examples.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http://a/b/c/g"},  // as browsers read it, the compatible of the two answers
      {"https:g", ""},                // "https:g": no host
      // Another address inside the reference is part of its path, query or fragment.
      {"next?return=https://x.test/y", "http://a/b/c/next?return=https://x.test/y"},
      {"/next?return=https://example.test/x", "http://a/next?return=https://example.test/x"},
      {"?return=https://x.test/y", "http://a/b/c/d;p?return=https://x.test/y"},
      {"g/https://x.test/y", "http://a/b/c/g/https://x.test/y"},
      {"g#https://x.test/y", "http://a/b/c/g#https://x.test/y"},
      {"https://x.test/y?return=http://a/", "https://x.test/y?return=http://a/"},
      // IPv6 literals keep their brackets; the port is no part of the host.
      {"https://[::1]:8443/p", "https://[::1]:8443/p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    const auto resolved = cefhost::ResolveUrl(*base, c.reference);
    EXPECT_EQ(c.resolved, resolved ? resolved->Spec() : std::string());
  }
}

TEST(PageAddresses, HostsPortsAndTargets) {
  const struct {
    const char* url;
    const char* host;  // "" when the address is refused
    int port;
    const char* target;
  } cases[] = {
      {"https://[::1]:8443/", "[::1]", 8443, "/"},
      {"https://[0:0::1]/x", "[::1]", 443, "/x"},
      {"http://Service.TEST:8080", "service.test", 8080, "/"},
      {"https://h.test/a;b?c;d=1&e=https://x.test/#f", "h.test", 443, "/a;b?c;d=1&e=https://x.test/"},
      {"https://h.test/a/./b/../c?", "h.test", 443, "/a/c?"},
      // Only what a request target cannot hold is escaped, as browsers send it.
      {"https://h.test/a b/\xC3\xA9?q=1 2&r=%41", "h.test", 443, "/a%20b/%C3%A9?q=1%202&r=%41"},
      {" https://h.test/a\tb\n ", "h.test", 443, "/ab"},
      {"https://user@h.test/", "", 0, ""},
      {"https://h.test:0/", "", 0, ""},
      {"https://h.test:65536/", "", 0, ""},
      {"ftp://h.test/", "", 0, ""},
      {"/relative", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto url = cefhost::ParseUrl(c.url);
    EXPECT_EQ(c.host, url ? url->host : std::string());
    if (!url) continue;
    EXPECT_EQ(c.port, url->port);
    EXPECT_EQ(c.target, url->Target());
  }
}

class PageLoads : public BrowserTest {};

TEST_F(PageLoads, TargetsArriveAsResolved) {
  server.Redirect("/start;v=1", "next;v=2?return=https://x.test/y;z");
  server.Page("/next;v=2", "<iframe src='frame;f?return=https://x.test/w;x'></iframe>");
  server.Page("/frame;f", "<p>inner</p>");
  const int b = OpenUrl(server.Url("/start;v=1?a=1;b"));
  const auto start = server.RequestsTo("/start;v=1");
  ASSERT_EQ(1u, start.size());
  EXPECT_EQ("/start;v=1?a=1;b", start[0].target);
  const auto next = server.RequestsTo("/next;v=2");
  ASSERT_EQ(1u, next.size());
  EXPECT_EQ("/next;v=2?return=https://x.test/y;z", next[0].target);
  ASSERT_EQ(2u, Frames(b).size());
  const auto frame = server.RequestsTo("/frame;f");
  ASSERT_EQ(1u, frame.size());
  EXPECT_EQ("/frame;f?return=https://x.test/w;x", frame[0].target);
  EXPECT_EQ(server.Url("/next;v=2?return=https://x.test/y;z"),
            client->Browser(0)->GetMainFrame()->GetURL().ToString());
}

}  // namespace
