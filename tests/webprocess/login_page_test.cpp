// The local service's sign-in page in the browser stand-in with the real helper program.
#include <httplib.h>

#include <cstdlib>

#include "bpy_tree.h"
#include "browser_fixture.h"
#include "local_service.h"

namespace {

std::string Cookies() { return testsupport::ControlText(CefHost_Cookies); }

// Asks the credentials endpoint with the given Cookie header while trusting only the test CA. It
// returns -1 when no reply arrives, such as on a connection or certificate failure.
int Status(const std::string& host, const std::string& ca, const std::string& cookie) {
  httplib::Client client("https://" + host);
  client.set_ca_cert_path(ca.c_str());
  client.enable_server_certificate_verification(true);
  const auto reply = client.Get("/ostrivel/api/uploadobject/sts?prefix=p", {{"Cookie", cookie}});
  return reply ? reply->status : -1;
}

TEST(LoginPage, SignsInThroughThePageFunctionAndTheServiceTakesTheFreshToken) {
  testsupport::LocalService service;
  const std::string ca = (testsupport::NewTempDir("login") / "ca.pem").string();
  service.WriteCaPem(ca);
  // The third argument of 1 overwrites any value already in the environment, so the product trusts
  // this run's CA.
  setenv("OSTRIVEL_CA_BUNDLE", ca.c_str(), 1);
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  CefString(&settings.browser_subprocess_path) = (testsupport::BuildBin() / "max_ostrivel_webprocess").string();
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));

  // Before any sign-in, the test expects the service to accept an unrelated cookie.
  EXPECT_EQ(200, Status(service.host(), ca, "anything=1;"));  // before any sign-in
  CefRefPtr<testsupport::RecordingClient> client = new testsupport::RecordingClient();
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client,
                                            "https://" + service.host() + testsupport::LoginPage::kPath,
                                            CefBrowserSettings(), nullptr, nullptr));
  // The page reports its sign-in through the page function, so the test waits for the first
  // message before answering it with an empty text.
  ASSERT_TRUE(client->WaitFor([&] { return !client->MessagesLocked().empty(); }));
  std::string joined;
  const auto messages = client->Messages();
  for (const auto& a : messages[0].args) joined += a;
  EXPECT_EQ("success", joined);
  client->Answer(0, "setLastError", {""});

  const std::string cookies = Cookies();
  // The cookie must be the first line, so its value starts at offset 10: the 9 characters of
  // "vadem-jwt" plus one tab.
  ASSERT_EQ(0u, cookies.find("vadem-jwt\t"));
  EXPECT_NE(std::string::npos, cookies.find("\t127.0.0.1\t/\n"));
  // Takes the text between offset 10 and the next tab, which is the token; the test expects it to
  // be 48 characters long.
  const std::string token = cookies.substr(10, cookies.find('\t', 10) - 10);
  EXPECT_EQ(48u, token.size());
  EXPECT_EQ(200, Status(service.host(), ca, "vadem-jwt=" + token + ";"));
  // A 48-character token of zeros, and the right token under a different cookie name, must both be
  // refused with 401 once a sign-in has happened.
  EXPECT_EQ(401, Status(service.host(), ca, "vadem-jwt=" + std::string(48, '0') + ";"));
  EXPECT_EQ(401, Status(service.host(), ca, "xvadem-jwt=" + token + ";"));
  EXPECT_TRUE(testsupport::CloseBrowsersOf(*client));
  CefShutdown();
}

}  // namespace
