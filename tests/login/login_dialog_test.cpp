// The login dialog through the plug-in's exports, with a real helper process and pages over HTTPS.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "cefhost_control.h"
#include "login_fixture.h"
#include "maxhost_control.h"
#include "winapi.h"
#include "winhost_control.h"

namespace testsupport {
namespace {

std::string Box(int i) {
  const char* box = WinHost_MessageBox(i);
  return box ? box : "<none>";
}

TEST_F(LoginTest, HelloWorldIsEmptyAtLoadThenNamesTheLastDialogMessage) {
  if (!FreshPlugin()) GTEST_SKIP() << "needs the plug-in as loaded, in a process of its own";
  EXPECT_STREQ(HelloWorld(), "");
  void* dialog = OpenDialog(0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(HelloWorld(), "Show Login Dialog");  // ShowLoginDialog on an open dialog
  ASSERT_NE(WaitForLoginBrowser(), 0);
  ASSERT_TRUE(WinHost_UserResize(dialog, 640, 480));
  ASSERT_TRUE(RunUntil([&] { return std::string(HelloWorld()) != "Show Login Dialog"; }));
  EXPECT_EQ(std::string(HelloWorld()).rfind("Show Login Dialog - msg: ", 0), 0u) << HelloWorld();
  ASSERT_TRUE(CloseByUser(dialog));
  EXPECT_EQ(std::string(HelloWorld()).rfind("Show Login Dialog - msg: ", 0), 0u) << HelloWorld();
}

TEST_F(LoginTest, ShowLoginDialogFirstOpensTheProductionPage) {
  if (!FreshPlugin()) GTEST_SKIP() << "needs the plug-in as loaded, in a process of its own";
  void* dialog = reinterpret_cast<void*>(static_cast<uintptr_t>(ShowLoginDialog()));
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(WaitForLoginBrowser(), 0);
  EXPECT_EQ(hosts[0]->RequestsTo(kLoginPath).size(), 1u);
  EXPECT_TRUE(MaxHost_IsDialogRegistered(dialog));
  EXPECT_EQ(GetWindow(static_cast<HWND>(dialog), GW_OWNER), MaxHost_MainWindow());
  wchar_t caption[16] = {};
  GetWindowTextW(static_cast<HWND>(dialog), caption, 16);
  EXPECT_EQ(std::wstring(caption), L"登录");
  ASSERT_TRUE(CloseByUser(dialog));
  EXPECT_FALSE(MaxHost_IsDialogRegistered(dialog));
}

TEST_F(LoginTest, EachEnvironmentOpensItsHostsLoginPage) {
  const struct {
    int environment;
    int host;  // 0 production, 1 beta, 2 test
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
  size_t seen[3] = {0, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    void* dialog = OpenDialog(c.environment);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(WaitForLoginBrowser(), 0);
    ++seen[c.host];
    for (int h = 0; h < 3; ++h) EXPECT_EQ(hosts[h]->RequestsTo(kLoginPath).size(), seen[h]) << h;
    ASSERT_TRUE(CloseByUser(dialog));
  }
  EXPECT_EQ(WinHost_MessageBoxCount(), 0);
}

TEST_F(LoginTest, OneDialogAtATimeKeepsItsEnvironment) {
  void* dialog = OpenDialog(2);
  ASSERT_NE(WaitForLoginBrowser(), 0);
  EXPECT_STREQ(GetUserCookie(1), "");
  EXPECT_EQ(reinterpret_cast<void*>(static_cast<uintptr_t>(ShowLoginDialog())), dialog);
  EXPECT_STREQ(HelloWorld(), "Show Login Dialog");
  EXPECT_EQ(BrowserCount(), 1);
  ASSERT_TRUE(CloseByUser(dialog));
  // The next dialog still uses the test host: the refused call changed nothing.
  dialog = reinterpret_cast<void*>(static_cast<uintptr_t>(ShowLoginDialog()));
  ASSERT_NE(WaitForLoginBrowser(), 0);
  EXPECT_EQ(hosts[2]->RequestsTo(kLoginPath).size(), 2u);
  EXPECT_EQ(hosts[1]->RequestsTo(kLoginPath).size(), 0u);
  ASSERT_TRUE(CloseByUser(dialog));
}

TEST_F(LoginTest, FrameworkStartsOnceAndAgainAfterAFailedStart) {
  if (!FreshPlugin()) GTEST_SKIP() << "needs the plug-in as loaded, in a process of its own";
  CefHost_FailInitialize(1);
  void* dialog = OpenDialog(0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(WinHost_MessageBoxCount(), 2);
  EXPECT_EQ(Box(0), "Cannot initialize framework\tError");
  EXPECT_EQ(WinHost_MessageBoxOwner(0), nullptr);
  EXPECT_EQ(Box(1), "Cannot initialize framework\tError");
  EXPECT_EQ(WinHost_MessageBoxOwner(1), dialog);
  EXPECT_EQ(WinHost_MessageBoxType(1), static_cast<int>(MB_OK));
  EXPECT_TRUE(IsWindow(static_cast<HWND>(dialog)));  // stays open, empty
  ASSERT_TRUE(CloseByUser(dialog));

  CefHost_FailInitialize(0);
  WinHost_ClearRecords();
  dialog = OpenDialog(0);
  ASSERT_NE(WaitForLoginBrowser(), 0);
  EXPECT_EQ(WinHost_MessageBoxCount(), 0);
  EXPECT_EQ(CefHost_IsInitialized(), 1);
  const std::string settings = ControlText(CefHost_Settings);
  EXPECT_NE(settings.find("no_sandbox=1\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("multi_threaded_message_loop=1\n"), std::string::npos);
  EXPECT_NE(settings.find("log_file=why.log\n"), std::string::npos);
  EXPECT_NE(settings.find("browser_subprocess_path=\n"), std::string::npos);
  EXPECT_NE(settings.find("cache_path=" + (projectFolder.parent_path() / "3dsMax" / "cookie").string() + "\n"),
            std::string::npos)
      << settings;
  EXPECT_NE(ControlText(CefHost_CommandLine)
                .find("--browser-subprocess-path=" + (bin / "max_ostrivel_webprocess").string()),
            std::string::npos)
      << ControlText(CefHost_CommandLine);
  ASSERT_TRUE(CloseByUser(dialog));

  // A third dialog finds the framework up: it starts nothing and shows no box.
  CefHost_FailInitialize(1);
  dialog = OpenDialog(0);
  ASSERT_NE(WaitForLoginBrowser(), 0);
  EXPECT_EQ(WinHost_MessageBoxCount(), 0);
  ASSERT_TRUE(CloseByUser(dialog));
  CefHost_FailInitialize(0);
}

TEST_F(LoginTest, BrowserCreationIsTriedElevenTimesWithTenPauses) {
  const struct {
    int refusals;
    int browsers;
    int boxes;
  } cases[] = {{0, 1, 0}, {10, 1, 0}, {11, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusals);
    WinHost_ClearRecords();
    CefHost_RefuseNextCreations(c.refusals);
    void* dialog = OpenDialog(0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WinHost_SleepCount(), std::min(c.refusals, 10));
    EXPECT_EQ(WinHost_SleptMilliseconds(), 200LL * std::min(c.refusals, 10));
    ASSERT_EQ(WinHost_MessageBoxCount(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(Box(0), "Cannot create browser\tError");
      EXPECT_EQ(WinHost_MessageBoxOwner(0), dialog);
      // No handler is left: resizing the empty dialog touches no browser.
      ASSERT_TRUE(WinHost_UserResize(dialog, 500, 400));
      ASSERT_TRUE(RunUntil([&] {
        RECT r{};
        GetClientRect(static_cast<HWND>(dialog), &r);
        return r.right > 0 && r.right < 500;
      }));
    } else {
      ASSERT_NE(WaitForLoginBrowser(), 0);
    }
    EXPECT_EQ(BrowserCount(), c.browsers);
    ASSERT_TRUE(CloseByUser(dialog));
  }
}

// A helper program that is missing, may not run, or ends at once: the window says so in the
// product's own box, stays open without a page, and closes as usual.
TEST_F(LoginTest, AHelperProgramThatCannotServeIsReported) {
  const fs::path helper = bin / "max_ostrivel_webprocess";
  const struct {
    const char* what;
    void (*spoil)(const fs::path& helper);
    const char* caption;
  } cases[] = {
      {"missing", [](const fs::path& h) { fs::remove(h); }, "Cannot start browser helper program"},
      {"not executable",
       [](const fs::path& h) { fs::permissions(h, fs::perms::owner_read | fs::perms::owner_write); },
       "Cannot start browser helper program"},
      {"ends at once",
       [](const fs::path& h) {
         fs::remove(h);
         std::ofstream(h) << "#!/bin/sh\nexit 3\n";
         fs::permissions(h, fs::perms::owner_all);
       },
       "Browser helper program ended unexpectedly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::copy_file(BuildBin() / "max_ostrivel_webprocess", helper, fs::copy_options::overwrite_existing);
    c.spoil(helper);
    WinHost_ClearRecords();
    void* dialog = OpenDialog(0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(RunUntil([] { return WinHost_MessageBoxCount() > 0; }));
    EXPECT_EQ(Box(0), std::string(c.caption) + "\tError");
    EXPECT_EQ(WinHost_MessageBoxOwner(0), dialog);
    EXPECT_EQ(WinHost_MessageBoxType(0), static_cast<int>(MB_OK));
    EXPECT_TRUE(IsWindow(static_cast<HWND>(dialog)));
    int browser = 0;
    EXPECT_EQ(CefHost_ListBrowsers(&browser, 1), 1);
    EXPECT_EQ(CefHost_RendererPid(browser), -1);
    ASSERT_TRUE(CloseByUser(dialog));
    EXPECT_EQ(WinHost_MessageBoxCount(), 1);
  }
}

// A message box pumps the main thread: the user can close the dialog behind it, inside the
// dialog's own start-up.
TEST_F(LoginTest, TheDialogSurvivesWhatHappensWhileItsStartUpBoxIsUp) {
  for (const bool closeDialog : {true, false}) {
    SCOPED_TRACE(closeDialog ? "the user closes the dialog" : "the user answers the box");
    WinHost_ClearRecords();
    WinHost_SetMessageBoxAnswer(0);
    CefHost_RefuseNextCreations(11);
    std::thread user([closeDialog] {
      void* box = WinHost_OpenMessageBox(kWaitMs);
      ASSERT_NE(box, nullptr);
      if (closeDialog) EXPECT_EQ(WinHost_UserClose(WinHost_MessageBoxOwner(0)), 1);
      else EXPECT_EQ(WinHost_AnswerMessageBox(box, IDOK), 1);
    });
    EXPECT_STREQ(GetUserCookie(0), "");
    user.join();
    EXPECT_EQ(Box(0), "Cannot create browser\tError");
    void* dialog = WinHost_MessageBoxOwner(0);
    EXPECT_EQ(IsWindow(static_cast<HWND>(dialog)), closeDialog ? FALSE : TRUE);
    EXPECT_EQ(MaxHost_IsDialogRegistered(dialog), closeDialog ? 0 : 1);
    EXPECT_EQ(reinterpret_cast<void*>(static_cast<uintptr_t>(ShowLoginDialog())) == dialog, !closeDialog);
    WinHost_SetMessageBoxAnswer(IDOK);
    // The open dialog (the empty one, or a new one) works on.
    void* open = reinterpret_cast<void*>(static_cast<uintptr_t>(ShowLoginDialog()));
    ASSERT_NE(open, nullptr);
    if (closeDialog) {
      ASSERT_NE(WaitForLoginBrowser(), 0);
    }
    ASSERT_TRUE(CloseByUser(open));
    EXPECT_EQ(WinHost_MessageBoxCount(), 1);
  }
}

// The scripting side unloads the library while its window is open. Once the browser framework
// runs with the library's objects, the library stays and the window works on; before that, the
// window goes with the library.
TEST_F(LoginTest, UnloadingWithTheWindowOpenKeepsTheLibraryOnceTheFrameworkRuns) {
  void* dialog = OpenDialog(0);
  ASSERT_NE(WaitForLoginBrowser(), 0);
  const std::string path = (bin / "max_ostrivel_2023.so").string();
  plugin->Close();
  void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr);
  if (still) dlclose(still);
  ASSERT_TRUE(CloseByUser(dialog));
  // Its exports answer as before.
  void* again = OpenDialog(0);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(WaitForLoginBrowser(), 0);
  ASSERT_TRUE(CloseByUser(again));
}

TEST_F(LoginTest, UnloadingWithAnEmptyWindowTakesTheWindowAlong) {
  if (!FreshPlugin()) GTEST_SKIP() << "needs the framework not yet run, in a process of its own";
  CefHost_FailInitialize(1);
  void* dialog = OpenDialog(0);
  ASSERT_TRUE(IsWindow(static_cast<HWND>(dialog)));
  const std::string path = (bin / "max_ostrivel_2023.so").string();
  plugin->Close();
  CefHost_FailInitialize(0);
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_FALSE(IsWindow(static_cast<HWND>(dialog)));
  EXPECT_FALSE(MaxHost_IsDialogRegistered(dialog));
  EXPECT_EQ(WinHost_UserClose(dialog), 0);
  MaxHost_RunMainLoop(0);
}

// The scripting side calls from 3ds Max's main thread. A call from a thread that then ends leaves
// no window behind to block the next sign-in: it is refused.
TEST_F(LoginTest, CallsOffTheMainThreadAreRefused) {
  MaxHost_MainWindow();  // 3ds Max's main window exists from start-up, on its main thread
  const int windows = WinHost_WindowCount();
  std::string cookie = "<none>";
  uint64_t shown = 1;
  std::thread([&] {
    cookie = GetUserCookie(1);
    shown = ShowLoginDialog();
  }).join();
  EXPECT_EQ(cookie, "");
  EXPECT_EQ(shown, 0u);
  EXPECT_EQ(WinHost_WindowCount(), windows);
  EXPECT_STREQ(HelloWorld(), "");
  // The main thread signs in as ever, on the production host: the refused call changed nothing.
  void* dialog = reinterpret_cast<void*>(static_cast<uintptr_t>(ShowLoginDialog()));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindow(static_cast<HWND>(dialog)));
  ASSERT_NE(WaitForLoginBrowser(), 0);
  EXPECT_EQ(hosts[0]->RequestsTo(kLoginPath).size(), 1u);
  ASSERT_TRUE(CloseByUser(dialog));
}

TEST_F(LoginTest, BrowserFillsTheDialogAndFollowsItsSize) {
  void* dialog = OpenDialog(0);
  const int browser = WaitForLoginBrowser();
  ASSERT_NE(browser, 0);
  const HWND window = static_cast<HWND>(CefHost_BrowserWindow(browser));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), dialog);
  const auto clientOf = [](void* w) {
    RECT r{};
    GetClientRect(static_cast<HWND>(w), &r);
    return std::make_pair(r.right, r.bottom);
  };
  EXPECT_EQ(clientOf(window), clientOf(dialog));
  ASSERT_TRUE(WinHost_UserResize(dialog, 700, 500));
  ASSERT_TRUE(RunUntil([&] { return clientOf(window) == clientOf(dialog) && clientOf(dialog).first < 700; }));
  // The page's title goes to the browser's own window, not to the caption.
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  EXPECT_EQ(std::wstring(text), L"production");
  GetWindowTextW(static_cast<HWND>(dialog), text, 64);
  EXPECT_EQ(std::wstring(text), L"登录");
  ASSERT_TRUE(CloseByUser(dialog));
}

TEST_F(LoginTest, PopupJoinsTheBrowsersAndClosesWithTheDialog) {
  hosts[0]->Page("/popup", LoginPageHtml("popup"));
  void* dialog = OpenDialog(0);
  const int browser = WaitForLoginBrowser();
  ASSERT_NE(browser, 0);
  ASSERT_EQ(CefHost_OpenPopup(browser, hosts[0]->Url("/popup").c_str()), 1);
  ASSERT_TRUE(RunUntil([&] { return BrowserCount() == 2; }));
  int ids[2] = {};
  ASSERT_EQ(CefHost_ListBrowsers(ids, 2), 2);
  const HWND popup = static_cast<HWND>(CefHost_BrowserWindow(ids[1]));
  ASSERT_NE(popup, nullptr);
  // A resize moves every listed browser's window, the pop-up's too.
  ASSERT_TRUE(WinHost_UserResize(dialog, 600, 450));
  ASSERT_TRUE(RunUntil([&] {
    RECT d{}, p{};
    GetClientRect(static_cast<HWND>(dialog), &d);
    GetWindowRect(popup, &p);
    return d.right < 600 && p.right - p.left == d.right && p.bottom - p.top == d.bottom;
  }));
  // The dialog still knows its main browser: closing it closes both.
  ASSERT_TRUE(CloseByUser(dialog));
}

}  // namespace
}  // namespace testsupport
