// The login browser's life beside its dialog's: a browser whose close is slow while the next dialog
// opens, a quick reopen, the framework closing the browser itself, a dialog gone before its
// browser was made. Each ends with no browser listed and no renderer left.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "cefhost_control.h"
#include "login_fixture.h"
#include "maxhost_control.h"
#include "winapi.h"
#include "winhost_control.h"

namespace testsupport {
namespace {

class BrowserLifetime : public LoginTest {
 protected:
  void TearDown() override {
    CefHost_HoldCloses(0);
    LoginTest::TearDown();
  }
  std::vector<int> Browsers() {
    std::vector<int> ids(8);
    ids.resize(static_cast<size_t>(std::max(0, std::min(CefHost_ListBrowsers(ids.data(), 8), 8))));
    return ids;
  }
  // The loaded browser listed besides `other`; 0 when none came.
  int WaitForBrowserBesides(int other) {
    int found = 0;
    RunUntil([&] {
      for (int id : Browsers())
        if (id != other && CefHost_WaitForLoads(id, 1, 0) == 1) found = id;
      return found != 0;
    });
    return found;
  }
  // The renderer of `browser`, remembered so that its end can be waited for.
  void KeepRenderer(int browser) {
    const int pid = CefHost_RendererPid(browser);
    EXPECT_GT(pid, 0);
    renderers.push_back(pid);
  }
  bool RenderersGone() {
    return RunUntil([&] {
      for (int pid : renderers)
        if (kill(pid, 0) == 0 || errno != ESRCH) return false;
      return true;
    });
  }
  // The browser's window fills the dialog after the user resized it.
  bool FollowsTheDialog(int browser, void* dialog) {
    const HWND window = static_cast<HWND>(CefHost_BrowserWindow(browser));
    if (!window || !WinHost_UserResize(dialog, 640, 480)) return false;
    const auto clientOf = [](HWND w) {
      RECT r{};
      GetClientRect(w, &r);
      return std::make_pair(r.right, r.bottom);
    };
    return RunUntil([&] {
      const auto d = clientOf(static_cast<HWND>(dialog));
      return d.first > 0 && d.first < 640 && clientOf(window) == d;
    });
  }

  std::vector<int> renderers;
};

// The page says "success" and the next dialog opens while the first browser still closes: when
// that browser has gone, the new dialog keeps its browser, and the old page reaches no dialog.
TEST_F(BrowserLifetime, ASlowCloseLeavesTheNextDialogItsBrowser) {
  CefHost_HoldCloses(1);
  void* first = OpenDialog(0);
  const int old = WaitForLoginBrowser();
  ASSERT_NE(old, 0);
  KeepRenderer(old);
  EXPECT_EQ(SendPageMessage(old, "'login', 'success'"), "");
  ASSERT_TRUE(RunUntil([&] { return !IsWindow(static_cast<HWND>(first)); }));

  void* second = OpenDialog(0);
  ASSERT_NE(second, nullptr);
  const int fresh = WaitForBrowserBesides(old);
  ASSERT_NE(fresh, 0);
  KeepRenderer(fresh);
  // The old page, still there, says "success" again: the new dialog is not its dialog.
  EXPECT_EQ(SendPageMessage(old, "'login', 'success'"), "");
  MaxHost_RunMainLoop(0);
  EXPECT_TRUE(IsWindow(static_cast<HWND>(second)));

  CefHost_HoldCloses(0);
  ASSERT_TRUE(RunUntil([&] { return Browsers() == std::vector<int>{fresh}; }));
  EXPECT_TRUE(FollowsTheDialog(fresh, second));
  EXPECT_TRUE(CloseByUser(second));
  EXPECT_TRUE(RenderersGone());
}

// The scripting side asks again as soon as the page said "success".
TEST_F(BrowserLifetime, AQuickReopenKeepsTheNewBrowser) {
  void* first = OpenDialog(0);
  const int old = WaitForLoginBrowser();
  ASSERT_NE(old, 0);
  KeepRenderer(old);
  long long frame = 0;
  ASSERT_EQ(CefHost_ListFrames(old, &frame, 1), 1);
  char out[64];
  CefHost_RunScript(old, frame, "HandleEventFunc('login', 'success')", out, sizeof out, kWaitMs);
  // The main loop handles what waits, again and again, only until the dialog has gone: its
  // browser is then still closing on the UI thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (IsWindow(static_cast<HWND>(first)) && std::chrono::steady_clock::now() < deadline)
    MaxHost_RunMainLoop(0);
  ASSERT_FALSE(IsWindow(static_cast<HWND>(first)));
  void* second = OpenDialog(0);
  const int fresh = WaitForBrowserBesides(old);
  ASSERT_NE(fresh, 0);
  KeepRenderer(fresh);
  ASSERT_TRUE(RunUntil([&] { return Browsers() == std::vector<int>{fresh}; }));
  EXPECT_TRUE(FollowsTheDialog(fresh, second));
  EXPECT_TRUE(CloseByUser(second));
  EXPECT_TRUE(RenderersGone());
}

// The framework closes the login browser on its own: the client lets it go on (DoClose false), so
// the standard close reaches the dialog, which goes as when the user closes it; the next one works.
TEST_F(BrowserLifetime, TheFrameworksOwnCloseTakesTheDialogAlong) {
  for (const int force : {0, 1}) {
    SCOPED_TRACE(force ? "forced" : "asked");
    WinHost_ClearRecords();
    void* dialog = OpenDialog(0);
    const int browser = WaitForLoginBrowser();
    ASSERT_NE(browser, 0);
    KeepRenderer(browser);
    ASSERT_EQ(CefHost_CloseBrowser(browser, force), 1);
    EXPECT_TRUE(WaitGone(dialog));
    EXPECT_FALSE(IsWindow(static_cast<HWND>(dialog)));
    EXPECT_EQ(MaxHost_IsDialogRegistered(dialog), 0);
    EXPECT_EQ(WinHost_MessageBoxCount(), 0);
    EXPECT_TRUE(RenderersGone());
    // Asked again, a new dialog comes with its browser.
    void* next = OpenDialog(0);
    ASSERT_NE(next, dialog);
    ASSERT_NE(WaitForBrowserBesides(browser), 0);
    EXPECT_TRUE(CloseByUser(next));
  }
}

// The dialog goes before the framework's UI thread gets to make its browser: under a dead parent
// the browser is never made, so no renderer starts, no box shows and nothing stays listed.
TEST_F(BrowserLifetime, ADialogGoneBeforeItsBrowserWasMadeLeavesNothing) {
  const struct {
    const char* how;
    void (*close)(void* dialog);
  } cases[] = {
      {"destroyed", [](void* dialog) { DestroyWindow(static_cast<HWND>(dialog)); }},
      {"closed by the user", [](void* dialog) { WinHost_UserClose(dialog); }},
  };
  // The framework runs from the first dialog on; that dialog's renderer ends first.
  ASSERT_TRUE(CloseByUser(OpenDialog(0)));
  ASSERT_EQ(CefHost_WaitForNoBrowsers(kWaitMs), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    WinHost_ClearRecords();
    // The UI thread is busy until the dialog has gone.
    std::promise<void> busy;
    std::shared_future<void> released = busy.get_future().share();
    ASSERT_TRUE(CefPostTask(TID_UI, base::BindOnce(+[](std::shared_future<void> r) { r.wait(); }, released)));
    void* dialog = OpenDialog(0);
    ASSERT_NE(dialog, nullptr);
    c.close(dialog);
    const bool gone = RunUntil([&] { return !IsWindow(static_cast<HWND>(dialog)); });
    busy.set_value();
    ASSERT_TRUE(gone);
    EXPECT_TRUE(WaitGone(dialog));
    EXPECT_EQ(CefHost_LiveRenderers(), 0);
    EXPECT_EQ(WinHost_MessageBoxCount(), 0);
  }
}

}  // namespace
}  // namespace testsupport
