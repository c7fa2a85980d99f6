// The browser stand-in's browser process: start-up, creation, closing, tasks, loads, renderers.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "bpy_tree.h"
#include "browser_fixture.h"

// Tests the browser process through the CEF API: one-time framework start-up with its settings and
// command line, browser creation and closing as a child window or windowless, tasks posted to the
// UI thread, load errors and certificate name checks, frames and scripts, and renderer process
// lifetime and resource use. The Framework fixture runs only in a process where the framework has
// not started, and resets the injected failure switches after each test. Browsers builds on
// BrowserTest, whose server, client, Open, OpenUrl, Frames and Run members the tests use.
// Functions named CefHost_ read the host's state (settings text, browser list, renderer pids, UI
// backlog) or make its next calls fail. The declared environ is what posix_spawn hands to the
// spawned renderer host.
extern char** environ;

namespace {

using testsupport::BrowserTest;
using testsupport::kWaitMs;
using testsupport::RecordingClient;

using testsupport::ControlText;

// Names the helper program on the command line, as the plug-in's application object does.
class CommandLineApp : public CefApp, public CefBrowserProcessHandler {
 public:
  // Only the browser process gets an empty process type, so the helper switch is added to its own
  // command line and left off the command lines of subprocesses.
  void OnBeforeCommandLineProcessing(const CefString& type, CefRefPtr<CefCommandLine> line) override {
    if (type.empty())
      line->AppendSwitchWithValue("--browser-subprocess-path",
                                  (testsupport::BuildBin() / "max_ostrivel_webprocess.exe").string());
  }
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  // Records whether the context-ready callback came on the UI thread; the field is atomic because
  // the test thread reads it later.
  void OnContextInitialized() override { initializedOnUi = CefCurrentlyOn(TID_UI); }
  std::atomic<bool> initializedOnUi{false};
  IMPLEMENT_REFCOUNTING(CommandLineApp);
};

// The framework starts once per process: these tests need a process of their own, as ctest gives
// each test.
class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ProcessCa();
    // A result of zero or more from CefHost_Settings with no buffer, or the initialized flag,
    // shows this process has already started the framework. It starts only once per process, so
    // the test skips.
    if (CefHost_IsInitialized() || CefHost_Settings(nullptr, 0) >= 0)
      GTEST_SKIP() << "needs a process of its own, where the framework has not been started yet";
  }
  // Resets both injected failure switches so that a failing test cannot leave the next test in
  // this process with refused calls.
  void TearDown() override {
    CefHost_FailInitialize(0);
    CefHost_RefuseNextCreations(0);
  }
  // These values come back line by line in the CefHost_Settings text checked by the first test.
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
  // A result of -1 means this is the browser process and not a subprocess, so start-up continues
  // here.
  EXPECT_EQ(-1, CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), nullptr, nullptr));
  EXPECT_EQ("<none>", ControlText(CefHost_Settings));
  CefRefPtr<CommandLineApp> app = new CommandLineApp();
  ASSERT_TRUE(CefInitialize(CefMainArgs(), Settings(), app, nullptr));
  EXPECT_EQ(1, CefHost_IsInitialized());
  const std::string settings = ControlText(CefHost_Settings);
  // browser_subprocess_path stays empty in the settings; the helper is named only through the
  // switch the app appends in OnBeforeCommandLineProcessing.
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
  // The title event shows the helper started and rendered the page; only the plain "ok" title
  // counts.
  EXPECT_TRUE(client->WaitFor([&] {
    for (const auto& e : client->EventsLocked())
      if (e == "title:ok") return true;
    return false;
  }));
  // Set by OnContextInitialized, which must have run on the UI thread by the time a browser
  // exists.
  EXPECT_TRUE(app->initializedOnUi);
  EXPECT_TRUE(testsupport::CloseBrowsersOf(*client));
}

// Without a running framework no task runs and no browser is made.
void ExpectNothingRuns() {
  EXPECT_EQ(0, CefHost_IsInitialized());
  EXPECT_FALSE(CefPostTask(TID_UI, base::BindOnce(+[] {})));
  CefRefPtr<RecordingClient> client = new RecordingClient();
  EXPECT_FALSE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, "https://127.0.0.1/", CefBrowserSettings(),
                                             nullptr, nullptr));
  // HasOneRef shows that the refused CreateBrowser kept no reference to the client.
  EXPECT_TRUE(client->HasOneRef());
  // With no framework running, there is no global cookie manager to hand out.
  EXPECT_EQ(nullptr, CefCookieManager::GetGlobalManager(nullptr));
}

TEST_F(Framework, AfterShutdownItDoesNotStartAgainInTheSameProcess) {
  ASSERT_TRUE(CefInitialize(CefMainArgs(), Settings(), nullptr, nullptr));
  CefShutdown();
  EXPECT_FALSE(CefInitialize(CefMainArgs(), Settings(), nullptr, nullptr));
  // After CefShutdown, every entry point behaves as if the framework had never started.
  ExpectNothingRuns();
}

TEST_F(Framework, AFailingInitializeStartsNothing) {
  CefHost_FailInitialize(1);
  EXPECT_FALSE(CefInitialize(CefMainArgs(), Settings(), nullptr, nullptr));
  ExpectNothingRuns();
  CefHost_FailInitialize(0);
  // Once the switch is cleared, start-up succeeds in the same process, so a failed attempt does
  // not count as the one allowed start.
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
  // The next two creations are refused; the third, made by OpenUrl, must succeed.
  CefHost_RefuseNextCreations(2);
  for (int i = 0; i < 2; ++i)
    EXPECT_FALSE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, server.Url("/"), CefBrowserSettings(),
                                               nullptr, nullptr));
  EXPECT_TRUE(client->HasOneRef());
  // Refused creations leave nothing in the host's browser list.
  EXPECT_EQ(0, CefHost_ListBrowsers(nullptr, 0));
  EXPECT_GT(OpenUrl(server.Url("/")), 0);
}

// A top-level window of the test thread that notes the close requests it gets.
class OwnerWindow {
 public:
  OwnerWindow() {
    // The function-local static registers the window class once, for the first OwnerWindow; later
    // instances reuse the registration.
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = L"CefTestOwner";
      return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    hwnd = CreateWindowExW(0, L"CefTestOwner", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                           nullptr, nullptr);
  }
  ~OwnerWindow() {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  // Pumps this thread until WM_CLOSE reaches the window, without handling it; false when it
  // does not come.
  bool WaitForClose() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_CLOSE is returned before it is dispatched, so the default handling never destroys the
        // window and the test decides when it goes.
        if (msg.hwnd == hwnd && msg.message == WM_CLOSE) return true;
        DispatchMessageW(&msg);
      }
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::milliseconds(0)) return false;
      // Sleeps until input arrives or the time left runs out. Rounding up keeps a fraction of a
      // millisecond from becoming a zero wait that would spin.
      MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count()),
                                QS_ALLINPUT);
    }
  }
  // True when a WM_CLOSE for the window is waiting in this thread's queue.
  bool CloseWaiting() {
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue, so checking does not consume it.
    return PeekMessageW(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != 0;
  }
  HWND hwnd = nullptr;

 private:
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
};

// Runs `work` on the UI thread and waits for it.
void OnUi(std::function<void()> work) {
  std::promise<void> done;
  auto ran = done.get_future();
  // work and done are passed to the task by pointer, not copied, and the task sets the promise
  // only after work returns.
  ASSERT_TRUE(CefPostTask(TID_UI, base::BindOnce(
                                      +[](std::function<void()>* w, std::promise<void>* d) {
                                        (*w)();
                                        d->set_value();
                                      },
                                      &work, &done)));
  // Fails the test if the task has not finished within kWaitMs.
  ASSERT_EQ(std::future_status::ready, ran.wait_for(std::chrono::milliseconds(kWaitMs)));
}

bool Has(const std::vector<std::string>& events, const std::string& event) {
  return std::find(events.begin(), events.end(), event) != events.end();
}

// Creates a browser on a plain page as a child of `parent` and waits until it exists.
CefRefPtr<CefBrowser> OpenChildOf(testsupport::PageServer& server, RecordingClient& client, HWND parent) {
  CefWindowInfo info;
  info.SetAsChild(parent, CefRect(0, 0, 200, 100));
  server.Page("/", "<p>x</p>");
  // The count before creation lets the wait succeed even when the client already holds browsers
  // from earlier calls.
  const int before = client.CreatedCount();
  EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, &client, server.Url("/"), CefBrowserSettings(), nullptr, nullptr));
  EXPECT_TRUE(client.WaitFor([&] { return client.CreatedCountLocked() > before; }));
  // The newest browser is returned, or null when the client has none.
  return client.Browsers().empty() ? nullptr : client.Browsers().back();
}

TEST_F(Browsers, CreationIsAsynchronousOnTheUiThreadAsAChildOfItsParent) {
  OwnerWindow owner;
  CefWindowInfo info;
  info.SetAsChild(owner.hwnd, CefRect(1, 2, 300, 200));
  // The style that SetAsChild sets is checked as one exact value.
  EXPECT_EQ(0x56010000u, info.style);
  server.Page("/", "<p>x</p>");
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, server.Url("/"), CefBrowserSettings(), nullptr, nullptr));
  ASSERT_TRUE(client->WaitFor([&] { return client->CreatedCountLocked() == 1; }));
  EXPECT_TRUE(client->createdOnUiThread);
  // The test thread is not the UI thread, so the creation callback ran somewhere other than the
  // caller.
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  const auto browser = client->Browser(0);
  ASSERT_TRUE(browser);
  EXPECT_EQ(1, CefHost_ListBrowsers(nullptr, 0));
  const HWND window = browser->GetHost()->GetWindowHandle();
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(owner.hwnd, GetParent(window));
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE);
  RECT r{};
  GetWindowRect(window, &r);
  // The window keeps the 300-pixel width given to SetAsChild.
  EXPECT_EQ(300, r.right - r.left);
}

TEST_F(Browsers, CloseBrowserReturnsBeforeTheBrowserEnds) {
  const int b = Open("<p>x</p>");
  const auto browser = client->Browser(0);
  std::vector<std::string> during;
  int listed = 0;
  // Even on the UI thread, the close happens after the call has returned.
  OnUi([&] {
    browser->GetHost()->CloseBrowser(true);
    during = client->Events();
    listed = CefHost_ListBrowsers(nullptr, 0);
  });
  EXPECT_FALSE(Has(during, "doclose"));
  EXPECT_FALSE(Has(during, "beforeclose"));
  // During the call the browser is still listed and no close callback has fired.
  EXPECT_EQ(1, listed);
  ASSERT_TRUE(client->WaitFor([&] { return Has(client->EventsLocked(), "beforeclose"); }));
  const auto events = client->Events();
  // The close runs its DoClose step exactly once.
  EXPECT_EQ(1, std::count(events.begin(), events.end(), "doclose"));
  EXPECT_EQ(1, CefHost_WaitForNoBrowsers(kWaitMs));
  // After the close, the host reports no renderer pid for this browser.
  EXPECT_EQ(-1, CefHost_RendererPid(b));
}

TEST_F(Browsers, DoCloseFalseSendsTheStandardCloseToTheTopLevelWindow) {
  OwnerWindow owner;
  const auto browser = OpenChildOf(server, *client, owner.hwnd);
  ASSERT_TRUE(browser);
  // The client leaves DoClose unhandled, so the close has to go through the owner window.
  browser->GetHost()->CloseBrowser(false);
  // The host posts WM_CLOSE to the top-level owner; WaitForClose takes it without letting the
  // default handling destroy the window.
  ASSERT_TRUE(owner.WaitForClose());
  // The owner has been asked; until it goes, the browser stays.
  EXPECT_TRUE(Has(client->Events(), "doclose"));
  EXPECT_FALSE(Has(client->Events(), "beforeclose"));
  EXPECT_EQ(1, CefHost_ListBrowsers(nullptr, 0));
  // Destroying the owner takes its child browser window with it, which completes the close.
  DestroyWindow(owner.hwnd);  // what the default handling of WM_CLOSE does
  EXPECT_TRUE(client->WaitFor([&] { return Has(client->EventsLocked(), "beforeclose"); }));
  EXPECT_EQ(1, CefHost_WaitForNoBrowsers(kWaitMs));
}

TEST_F(Browsers, DoCloseTrueLeavesTheCloseToTheClient) {
  OwnerWindow owner;
  // DoClose reports the close as handled, so the host must not send WM_CLOSE to the owner.
  client->doCloseHandled = true;
  const auto browser = OpenChildOf(server, *client, owner.hwnd);
  ASSERT_TRUE(browser);
  browser->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client->WaitFor([&] { return Has(client->EventsLocked(), "doclose"); }));
  // An empty task queued after the close request finishes only after that request has run, since
  // the test relies on UI tasks running in the order they were posted.
  OnUi([] {});  // the close request has run to its end
  EXPECT_FALSE(owner.CloseWaiting());
  EXPECT_EQ(1, CefHost_ListBrowsers(nullptr, 0));
  DestroyWindow(owner.hwnd);
  EXPECT_TRUE(client->WaitFor([&] { return Has(client->EventsLocked(), "beforeclose"); }));
}

TEST_F(Browsers, ADestroyedParentClosesItsBrowserWithoutDoClose) {
  OwnerWindow owner;
  ASSERT_TRUE(OpenChildOf(server, *client, owner.hwnd));
  DestroyWindow(owner.hwnd);
  ASSERT_TRUE(client->WaitFor([&] { return Has(client->EventsLocked(), "beforeclose"); }));
  EXPECT_FALSE(Has(client->Events(), "doclose"));
  EXPECT_EQ(1, CefHost_WaitForNoBrowsers(kWaitMs));
  // After the close ends, the test's pointer is the client's only reference.
  EXPECT_TRUE(client->HasOneRef());  // the framework let go of the client
}

TEST_F(Browsers, CreationUnderADeadParentFails) {
  server.Page("/", "<p>x</p>");
  CefWindowInfo info;
  {
    OwnerWindow gone;
    info.SetAsChild(gone.hwnd, CefRect(0, 0, 200, 100));
  }
  EXPECT_FALSE(CefBrowserHost::CreateBrowser(info, client, server.Url("/"), CefBrowserSettings(), nullptr, nullptr));
  EXPECT_TRUE(client->HasOneRef());

  // The parent dies after the request, before the UI thread gets to it.
  OwnerWindow dying;
  info.SetAsChild(dying.hwnd, CefRect(0, 0, 200, 100));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The UI thread is held in this task until released, so the next CreateBrowser waits in the
  // queue behind it.
  ASSERT_TRUE(CefPostTask(TID_UI, base::BindOnce(+[](std::shared_future<void>* r) { r->wait(); }, &released)));
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, server.Url("/"), CefBrowserSettings(), nullptr, nullptr));
  // The parent dies after the request has been accepted but before the UI thread handles it.
  DestroyWindow(dying.hwnd);
  release.set_value();
  EXPECT_EQ(1, CefHost_WaitForNoBrowsers(kWaitMs));
  // The late creation fails without any callback, without a reference to the client and without
  // any request reaching the server.
  EXPECT_EQ(0, client->CreatedCount());
  EXPECT_TRUE(client->HasOneRef());
  EXPECT_EQ(0, server.RequestsTo("/").size());
}

TEST_F(Browsers, AWindowlessBrowserEndsRightAfterDoClose) {
  CefWindowInfo info;
  // A windowless browser has no parent, so it gets no window handle.
  info.SetAsWindowless(nullptr);
  server.Page("/", "<p>x</p>");
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, server.Url("/"), CefBrowserSettings(), nullptr, nullptr));
  ASSERT_TRUE(client->WaitFor([&] { return client->CreatedCountLocked() == 1; }));
  EXPECT_EQ(nullptr, client->Browser(0)->GetHost()->GetWindowHandle());
  client->Browser(0)->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client->WaitFor([&] { return Has(client->EventsLocked(), "beforeclose"); }));
  const auto events = client->Events();
  // DoClose is the event just before the last one: a windowless close goes straight from DoClose
  // to the end.
  EXPECT_EQ("doclose", events[events.size() - 2]);
}

class Counter : public CefBaseRefCounted {
 public:
  // The thread is recorded and count updated before done is set, so seeing done means both writes
  // are finished.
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
  // The marker is posted after Bump, so its promise being set means Bump has already run.
  CefPostTask(TID_UI, base::BindOnce(+[](std::promise<void>* m) { m->set_value(); }, &marker));
  ASSERT_EQ(std::future_status::ready, ran.wait_for(std::chrono::milliseconds(kWaitMs)));
  EXPECT_TRUE(counter->done.load());
  EXPECT_EQ(3, counter->count);
  EXPECT_TRUE(counter->onUi);
  // The browser process does not accept tasks for the renderer thread.
  EXPECT_FALSE(CefPostTask(TID_RENDERER, base::BindOnce(&Counter::Bump, counter.get(), 1)));
}

TEST_F(Browsers, TheTitleComesFromThePage) {
  // Whitespace in the title is collapsed and trimmed, so "  Sign \n in  " becomes "Sign in".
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
  // The certificate check refuses the connection before any request reaches the untrusted server.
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
    // Only events after this case's starting index are searched, so errors left by earlier cases
    // do not count.
    const bool refused = std::find(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(),
                                   "error:-200:ERR_CERT_COMMON_NAME_INVALID") != events.end();
    EXPECT_EQ(refused, !c.accepted);
    // An accepted name leads to exactly one request to "/", a refused one to none.
    EXPECT_EQ(named.RequestsTo("/").size(), c.accepted ? 1u : 0u);
  }
}

TEST_F(Browsers, IframesWithSourcesAreFetchedAndGetTheirOwnFrames) {
  server.Page("/inner", "<script>var where = 'fetched';</script>");
  // Three frames are expected: the main frame, one fetched from "inner", and one built from
  // srcdoc.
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
    // A frame id carries its browser id in its high 32 bits.
    EXPECT_EQ(b, static_cast<int>(id >> 32));
  }
  // Exactly one frame ran the fetched script; the srcdoc frame defines no variable.
  EXPECT_EQ(1u, std::count(found.begin(), found.end(), "fetched"));
  EXPECT_EQ(server.Url("/inner"), browser->GetFrame(frames[1])->GetURL().ToString());
  EXPECT_EQ("<threw>", Run(b, frames[0], "throw new Error('boom')"));
  // A script that throws reads back as "<threw>"; an unknown frame id reads back as "<failed>".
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
  // The timeout passed is long, so a prompt -1 here comes from the closed pipe, not from waiting
  // out the timeout.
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
  // A new browser gets a renderer of its own that runs scripts, even though the previous renderer
  // was killed.
  const int again = Open("<script>var y = 2;</script>", "/again");
  EXPECT_EQ("2", Run(again, Frames(again).at(0), "y"));
  client->Browser(0)->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(client->WaitFor([&] { return client->EventsLocked().back() == "beforeclose"; }));
  const auto events = client->Events();
  // Only the killed renderer reported its end; renderers ended by closing their browsers send no
  // "terminated" event.
  EXPECT_EQ(1, std::count_if(events.begin(), events.end(),
                             [](const std::string& e) { return e.rfind("terminated:", 0) == 0; }));
}

// Each load runs on its own: a page whose server never answers holds no other browser's load.
TEST_F(Browsers, ASilentPageHoldsOnlyItsOwnLoad) {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, answer = false;
  testsupport::ServiceStandIn silent(&testsupport::ProcessCa());
  // The handler holds its server thread until answer is set, after it has signalled that the
  // request arrived.
  silent.SetHandler([&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return answer; });
    res.set_content("<p>late</p>", "text/html");
    return true;
  });
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, "https://" + silent.host() + "/",
                                            CefBrowserSettings(), nullptr, nullptr));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return held; }));
  }
  // The request has arrived, so the browser waiting for it already exists and is the latest
  // created.
  const int waiting = client->LastCreatedId();
  const int healthy = Open("<p>healthy</p>");
  // A timeout of 0 checks at once: the healthy browser has finished one load while the waiting one
  // has finished none.
  EXPECT_EQ(1, CefHost_WaitForLoads(healthy, 1, 0));
  EXPECT_EQ(0, CefHost_WaitForLoads(waiting, 1, 0));
  {
    std::lock_guard lock(mutex);
    answer = true;
  }
  changed.notify_all();
  EXPECT_EQ(1, CefHost_WaitForLoads(waiting, 1, kWaitMs));
}

// A client whose UI-thread work waits for the test's word, as a busy UI thread would.
class GatedClient : public RecordingClient {
 public:
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    // Every message blocks here until Open is called, so the UI thread stays busy while messages
    // build up behind it.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
    ++received_;
    // done_ stays true once a message named "done" has arrived.
    done_ = done_ || message->GetName().ToString() == "done";
    changed_.notify_all();
    return true;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until the page's last message has come; how many came.
  int WaitDone() {
    std::unique_lock lock(mutex_);
    // Waits up to three times kWaitMs and returns the count even if "done" never came.
    changed_.wait_for(lock, std::chrono::milliseconds(3 * kWaitMs), [&] { return done_; });
    return received_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false, done_ = false;
  int received_ = 0;
};

// A page calling HandleEventFunc faster than the UI thread takes the messages: what waits for the
// UI thread stays within its bound (the renderer waits instead), and nothing is lost.
TEST_F(Browsers, APageFloodingTheUiThreadWaitsWithinTheBound) {
  constexpr int kCalls = 2000;  // of 10,000 characters: 80 MB to hold without the bound
  // Array(10001).join('x') yields a string of 10,000 characters, passed on each call.
  server.Page("/flood", "<script>var s = new Array(10001).join('x');"
                        "for (var i = 0; i < " + std::to_string(kCalls) + "; ++i) HandleEventFunc('m', s);"
                        "HandleEventFunc('done');</script>");
  CefRefPtr<GatedClient> gated = new GatedClient();
  const long long peakBefore = testsupport::PeakResidentKb();
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), gated.get(), server.Url("/flood"), CefBrowserSettings(),
                                            nullptr, nullptr));
  ASSERT_TRUE(gated->WaitFor([&] { return gated->CreatedCountLocked() == 1; }));
  const int b = gated->LastCreatedId();
  // With the UI thread held, the backlog fills to its bound and the renderer then waits in its
  // write to the pipe.
  const int renderer = CefHost_RendererPid(b);
  // The kernel's wait channel of the renderer names pipe_write while it is blocked writing to its
  // pipe.
  const auto waitsToWrite = [renderer] {
    std::ifstream wchan("/proc/" + std::to_string(renderer) + "/wchan");
    std::string where;
    wchan >> where;
    return where.find("pipe_write") != std::string::npos;
  };
  long long bytes = 0;
  int count = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // Loops until the renderer is blocked and the backlog has reached 1024 messages or 8 MiB, or
  // until the deadline passes.
  while (!(waitsToWrite() && ((count = CefHost_UiBacklog(b, &bytes)) >= 1024 || bytes >= (8 << 20))) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_TRUE(waitsToWrite());
  EXPECT_LE(count, 1024);
  // The backlog stays below 8 MiB plus 64 KiB.
  EXPECT_LT(bytes, (8 << 20) + (64 << 10));
  gated->Open();
  // kCalls messages plus the final "done" must all arrive once the gate opens.
  EXPECT_EQ(kCalls + 1, gated->WaitDone());
  if (!testsupport::kSanitized) {
    // The peak resident size grows by less than 64 * 1024 kB; sanitized builds skip this check.
    EXPECT_LT(testsupport::PeakResidentKb() - peakBefore, 64 * 1024);
  }
  EXPECT_TRUE(testsupport::CloseBrowsersOf(*gated));
}

// A process descriptor of `pid` (pidfd): readable once the process has ended.
int WatchProcess(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
// Waits up to kWaitMs for the descriptor to become readable and closes it either way.
bool Ends(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  const bool ended = poll(&p, 1, kWaitMs) == 1;
  close(pidfd);
  return ended;
}

// A page that keeps its renderer busy ends with its window all the same.
TEST_F(Browsers, TheRendererOfAClosedWindowEndsEvenWhileItsPageKeepsItBusy) {
  const struct {
    const char* what;
    const char* script;
  } pages[] = {
      {"an endless loop", "while (true) {}"},
      {"a storm of timers", "function f() { setTimeout(f, 0); setTimeout(f, 0); } f();"},
      {"a string that keeps growing", "var s = 'x'; while (true) { s = s + s.substring(0, 1048576); }"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.what);
    // The 'busy' message is sent before the script that keeps the renderer working, so its arrival
    // shows the page is running.
    server.Page("/busy", std::string("<script>HandleEventFunc('busy');") + page.script + "</script>");
    const size_t before = client->Messages().size();
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client, server.Url("/busy"), CefBrowserSettings(),
                                              nullptr, nullptr));
    ASSERT_TRUE(client->WaitFor([&] { return client->MessagesLocked().size() > before; }));
    const auto browser = client->Browsers().back();
    // The renderer is watched through a process descriptor before the close, so its end can be
    // seen even after its pid is gone.
    const int pidfd = WatchProcess(CefHost_RendererPid(browser->GetIdentifier()));
    ASSERT_GE(pidfd, 0);
    browser->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(Ends(pidfd));
    EXPECT_EQ(1, CefHost_WaitForNoBrowsers(kWaitMs));
  }
}

// Renderers end with the browser process and hold none of its output: whoever reads that sees
// its end once the process is gone.
TEST(RendererLife, RenderersEndWithTheirBrowserProcessAndHoldNoneOfItsOutput) {
  testsupport::PageServer server;
  server.Page("/busy", "<script>HandleEventFunc('busy'); while (true) {}</script>");
  int output[2];
  // O_CLOEXEC keeps both ends out of the spawned host except the copies that dup2 makes as its
  // stdout and stderr.
  ASSERT_EQ(0, pipe2(output, O_CLOEXEC));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  const std::string url = server.Url("/busy");
  char* const args[] = {const_cast<char*>(CEF_RENDERER_HOST), const_cast<char*>(url.c_str()), nullptr};
  pid_t host = -1;
  ASSERT_EQ(0, posix_spawn(&host, CEF_RENDERER_HOST, &actions, nullptr, args, environ));
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end, so the read end sees end of file only once every other holder
  // has closed.
  close(output[1]);
  // The host prints its renderer's id once the page runs.
  std::string text;
  char chunk[256];
  pollfd readable{output[0], POLLIN, 0};
  // Reads until the host's first full line or until no output comes within kWaitMs.
  while (text.find('\n') == std::string::npos && poll(&readable, 1, kWaitMs) == 1) {
    const ssize_t n = read(output[0], chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  const int renderer = std::atoi(text.c_str());
  ASSERT_GT(renderer, 0) << text;
  const int pidfd = WatchProcess(renderer);
  ASSERT_GE(pidfd, 0);
  // SIGKILL gives the host no chance to end its renderer itself; the renderer has to end on its
  // own.
  kill(host, SIGKILL);
  int status = 0;
  // Reaping the host leaves the renderer as the only process that could still hold the pipe open.
  ASSERT_EQ(host, waitpid(host, &status, 0));
  EXPECT_TRUE(Ends(pidfd));
  bool ended = false;
  while (!ended && poll(&readable, 1, kWaitMs) == 1) ended = read(output[0], chunk, sizeof chunk) == 0;
  EXPECT_TRUE(ended);
  close(output[0]);
}

// What this process holds: open descriptors, threads, and the kB of its mappings that can be
// used (a thread stack is such a mapping; address space merely reserved by malloc is not).
struct Holdings {
  int descriptors = 0, threads = 0;
  long long usableKb = 0;
};

Holdings Now() {
  Holdings h;
  // Each entry in /proc/self/fd is an open descriptor and each entry in /proc/self/task a thread.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++h.descriptors;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++h.threads;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long long from = 0, to = 0;
    char perms[5] = {};
    // Mappings with permissions "---p" are reserved but cannot be used, so they are left out of
    // the count.
    if (std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) == 3 && std::string(perms) != "---p")
      h.usableKb += static_cast<long long>((to - from) / 1024);
  }
  return h;
}

TEST_F(Browsers, OpeningAndClosingWindowsLeavesNothingBehind) {
  server.Page("/", "<script>var n = 1;</script>");
  const auto cycle = [&] {
    OpenUrl(server.Url("/"));
    ASSERT_TRUE(testsupport::CloseBrowsersOf(*client));
  };
  // The first cycle is taken before the baseline, so state set up once and shared by later windows
  // is not counted as left over.
  cycle();  // the first window sets up what every later one shares
  const Holdings before = Now();
  constexpr int kCycles = 20;
  for (int i = 0; i < kCycles; ++i) cycle();
  const Holdings after = Now();
  // Up to two extra descriptors are tolerated over twenty cycles; one left per window would exceed
  // that.
  EXPECT_LE(after.descriptors, before.descriptors + 2) << before.descriptors << " -> " << after.descriptors;
  EXPECT_LE(after.threads, before.threads) << before.threads << " -> " << after.threads;
  // A thread stack left per window would be 8 MB each.
  EXPECT_LT(after.usableKb - before.usableKb, 32 * 1024) << before.usableKb << " -> " << after.usableKb;
}

}  // namespace
