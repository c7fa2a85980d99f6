// The browser stand-in's browser process: start-up, creation, closing, tasks, loads, renderers.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "bpy_tree.h"
#include "browser_fixture.h"

namespace {

using testsupport::BrowserTest;
using testsupport::kWaitMs;
using testsupport::RecordingClient;

using testsupport::ControlText;

// Names the helper program on the command line, as the plug-in's application object does.
class CommandLineApp : public CefApp, public CefBrowserProcessHandler {
 public:
  void OnBeforeCommandLineProcessing(const CefString& type, CefRefPtr<CefCommandLine> line) override {
    if (type.empty())
      line->AppendSwitchWithValue("--browser-subprocess-path",
                                  (testsupport::BuildBin() / "max_ostrivel_webprocess.exe").string());
  }
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnContextInitialized() override { initializedOnUi = CefCurrentlyOn(TID_UI); }
  std::atomic<bool> initializedOnUi{false};
  IMPLEMENT_REFCOUNTING(CommandLineApp);
};

class Framework : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ProcessCa(); }
  void TearDown() override {
    CefShutdown();
    CefHost_FailInitialize(0);
    CefHost_RefuseNextCreations(0);
  }
  CefSettings Settings() {
    CefSettings s;
    s.no_sandbox = 1;
    s.multi_threaded_message_loop = 1;
    CefString(&s.cache_path) = "/tmp/cache";
    CefString(&s.log_file) = "why.log";
    return s;
  }
};

TEST_F(Framework, TheBrowserProcessStartsWithTheGivenSettingsAndTheHelperOnItsCommandLine) {
  EXPECT_EQ(-1, CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), nullptr, nullptr));
  EXPECT_EQ("<none>", ControlText(CefHost_Settings));
  CefRefPtr<CommandLineApp> app = new CommandLineApp();
  ASSERT_TRUE(CefInitialize(CefMainArgs(), Settings(), app, nullptr));
  EXPECT_EQ(1, CefHost_IsInitialized());
  const std::string settings = ControlText(CefHost_Settings);
  for (const char* line : {"no_sandbox=1\n", "multi_threaded_message_loop=1\n", "cache_path=/tmp/cache\n",
                           "log_file=why.log\n", "browser_subprocess_path=\n", "persist_session_cookies=0\n"})
    EXPECT_NE(std::string::npos, settings.find(line)) << line;
  EXPECT_NE(std::string::npos, ControlText(CefHost_CommandLine).find("--browser-subprocess-path=" +
                                                               (testsupport::BuildBin() / "max_ostrivel_webprocess.exe").string()));
  EXPECT_FALSE(CefInitialize(CefMainArgs(), Settings(), app, nullptr));  // once per process

  // The named program (found without ".exe") renders pages.
  testsupport::PageServer server;
  server.Page("/", "<title>ok</title>");
  CefRefPtr<RecordingClient> client = new RecordingClient();
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, server.Url("/"), CefBrowserSettings(), nullptr, nullptr));
  EXPECT_TRUE(client->WaitFor([&] {
    for (const auto& e : client->EventsLocked())
      if (e == "title:ok") return true;
    return false;
  }));
  EXPECT_TRUE(app->initializedOnUi);
}

TEST_F(Framework, AFailingInitializeStartsNothing) {
  CefHost_FailInitialize(1);
  EXPECT_FALSE(CefInitialize(CefMainArgs(), Settings(), nullptr, nullptr));
  EXPECT_EQ(0, CefHost_IsInitialized());
  EXPECT_FALSE(CefPostTask(TID_UI, base::BindOnce(+[] {})));
  CefRefPtr<RecordingClient> client = new RecordingClient();
  EXPECT_FALSE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, "https://127.0.0.1/", CefBrowserSettings(),
                                             nullptr, nullptr));
  EXPECT_TRUE(client->HasOneRef());
  EXPECT_EQ(nullptr, CefCookieManager::GetGlobalManager(nullptr));
  CefHost_FailInitialize(0);
  EXPECT_TRUE(CefInitialize(CefMainArgs(), Settings(), nullptr, nullptr));
}

class Browsers : public BrowserTest {
 protected:
  void TearDown() override {
    BrowserTest::TearDown();
    CefHost_RefuseNextCreations(0);
  }
};

TEST_F(Browsers, RefusedCreationsKeepNoClientAndLaterOnesSucceed) {
  server.Page("/", "<p>x</p>");
  CefHost_RefuseNextCreations(2);
  for (int i = 0; i < 2; ++i)
    EXPECT_FALSE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, server.Url("/"), CefBrowserSettings(),
                                               nullptr, nullptr));
  EXPECT_TRUE(client->HasOneRef());
  EXPECT_EQ(0, CefHost_ListBrowsers(nullptr, 0));
  EXPECT_GT(OpenUrl(server.Url("/")), 0);
}

TEST_F(Browsers, CreationIsAsynchronousOnTheUiThreadAndClosingGoesThroughDoClose) {
  CefWindowInfo info;
  info.SetAsChild(nullptr, CefRect(1, 2, 300, 200));
  EXPECT_EQ(0x56010000u, info.style);
  server.Page("/", "<p>x</p>");
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, server.Url("/"), CefBrowserSettings(), nullptr, nullptr));
  ASSERT_TRUE(client->WaitFor([&] { return client->CreatedCountLocked() == 1; }));
  EXPECT_TRUE(client->createdOnUiThread);
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  const auto browser = client->Browser(0);
  ASSERT_TRUE(browser);
  EXPECT_EQ(1, CefHost_ListBrowsers(nullptr, 0));
  EXPECT_EQ(nullptr, browser->GetHost()->GetWindowHandle());  // no window functions given
  browser->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client->WaitFor([&] {
    const auto& e = client->EventsLocked();
    return !e.empty() && e.back() == "beforeclose";
  }));
  const auto events = client->Events();
  EXPECT_EQ("doclose", events[events.size() - 2]);
  // It leaves the list right after OnBeforeClose, once it has let go of the client.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (CefHost_ListBrowsers(nullptr, 0) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(0, CefHost_ListBrowsers(nullptr, 0));
}

class Counter : public CefBaseRefCounted {
 public:
  void Bump(int by) {
    onUi = CefCurrentlyOn(TID_UI);
    count += by;
    done.store(true);
  }
  int count = 0;
  bool onUi = false;
  std::atomic<bool> done{false};
  IMPLEMENT_REFCOUNTING(Counter);
};

TEST_F(Browsers, PostedTasksRunOnTheUiThreadHoldingTheirObject) {
  CefRefPtr<Counter> counter = new Counter();
  ASSERT_TRUE(CefPostTask(TID_UI, base::BindOnce(&Counter::Bump, counter.get(), 3)));
  std::promise<void> marker;
  auto ran = marker.get_future();
  CefPostTask(TID_UI, base::BindOnce(+[](std::promise<void>* m) { m->set_value(); }, &marker));
  ASSERT_EQ(std::future_status::ready, ran.wait_for(std::chrono::milliseconds(kWaitMs)));
  EXPECT_TRUE(counter->done.load());
  EXPECT_EQ(3, counter->count);
  EXPECT_TRUE(counter->onUi);
  EXPECT_FALSE(CefPostTask(TID_RENDERER, base::BindOnce(&Counter::Bump, counter.get(), 1)));
}

TEST_F(Browsers, TheTitleComesFromThePage) {
  Open("<html><head><title>  Sign \n in  </title></head><body></body></html>");
  const auto events = client->Events();
  EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "title:Sign in"));
}

TEST_F(Browsers, FailedLoadsReportTheirError) {
  testsupport::ServiceStandIn untrusted(nullptr);  // a certificate no trusted root signed
  const struct {
    std::string url;
    std::string error;
  } cases[] = {
      {"https://127.0.0.1:1/", "error:-102:ERR_CONNECTION_REFUSED"},
      {"https://" + untrusted.host() + "/", "error:-202:ERR_CERT_AUTHORITY_INVALID"},
      {"not a url", "error:-300:ERR_INVALID_URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    OpenUrl(c.url);
    const auto events = client->Events();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), c.error));
  }
  EXPECT_TRUE(untrusted.Requests().empty());
}

TEST_F(Browsers, TheServersNameIsCheckedInItsAlternativeNamesOnly) {
  for (const auto& c : testsupport::kNameCheckCases) {
    SCOPED_TRACE(c.what);
    testsupport::PageServer named(testsupport::ProcessCa().IssueServerCert(c.commonName, c.altNames));
    named.Page("/", "<p>named</p>");
    const size_t before = client->Events().size();
    OpenUrl(named.Url("/", c.host));
    const auto events = client->Events();
    const bool refused = std::find(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(),
                                   "error:-200:ERR_CERT_COMMON_NAME_INVALID") != events.end();
    EXPECT_EQ(refused, !c.accepted);
    EXPECT_EQ(named.RequestsTo("/").size(), c.accepted ? 1u : 0u);
  }
}

TEST_F(Browsers, IframesWithSourcesAreFetchedAndGetTheirOwnFrames) {
  server.Page("/inner", "<script>var where = 'fetched';</script>");
  const int b = Open("<script>var where = 'main';</script><iframe src='inner' name='in'></iframe>"
                     "<iframe srcdoc='<b>x</b>'></iframe>");
  const auto frames = Frames(b);
  ASSERT_EQ(3u, frames.size());
  EXPECT_EQ("main", Run(b, frames[0], "where"));
  const auto browser = client->Browser(0);
  std::vector<std::string> found;
  for (auto id : frames) {
    auto frame = browser->GetFrame(id);
    ASSERT_TRUE(frame);
    found.push_back(Run(b, id, "typeof where === 'string' ? where : '-'"));
    EXPECT_EQ(id == frames[0], frame->IsMain());
    EXPECT_EQ(b, static_cast<int>(id >> 32));
  }
  EXPECT_EQ(1u, std::count(found.begin(), found.end(), "fetched"));
  EXPECT_EQ(server.Url("/inner"), browser->GetFrame(frames[1])->GetURL().ToString());
  EXPECT_EQ("<threw>", Run(b, frames[0], "throw new Error('boom')"));
  EXPECT_EQ("<failed>", Run(b, 12345, "1"));
}

TEST_F(Browsers, ARendererThatDiesDoesNotHangTheBrowserProcess) {
  const int b = Open("<script>var x = 1;</script>");
  const long long main = Frames(b).at(0);
  EXPECT_EQ("1", Run(b, main, "x"));
  const int pid = CefHost_RendererPid(b);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, kill(pid, SIGKILL));
  // The request fails when the end of the pipe is seen, not at its timeout.
  std::string out(64, '\0');
  EXPECT_EQ(-1, CefHost_RunScript(b, main, "x", out.data(), 64, 600000));
  EXPECT_EQ(-1, CefHost_RendererPid(b));
  // The framework tells the client; closing a browser ends its renderer without a word.
  EXPECT_TRUE(client->WaitFor([&] {
    const auto& events = client->EventsLocked();
    return std::find(events.begin(), events.end(), "terminated:" + std::to_string(TS_PROCESS_WAS_KILLED)) !=
           events.end();
  }));
  client->Browser(0)->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(client->WaitFor([&] { return client->EventsLocked().back() == "beforeclose"; }));
  const int again = Open("<script>var y = 2;</script>", "/again");
  EXPECT_EQ("2", Run(again, Frames(again).at(0), "y"));
  client->Browser(0)->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(client->WaitFor([&] { return client->EventsLocked().back() == "beforeclose"; }));
  const auto events = client->Events();
  EXPECT_EQ(1, std::count_if(events.begin(), events.end(),
                             [](const std::string& e) { return e.rfind("terminated:", 0) == 0; }));
}

}  // namespace
