#pragma once
// The plug-in library's login window end to end: three HTTPS hosts serving the login page, the
// plug-in loaded from a product tree beside the helper program, and the 3ds Max main loop. As in
// 3ds Max, the plug-in is loaded and the framework started once per process: the tests of a
// process share them, each starting from a closed window, no cookies and no records.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bpy_tree.h"
#include "browser_fixture.h"
#include "runtime/max_ostrivel_exports.h"

namespace testsupport {

constexpr const char* kLoginPath = "/pub/saas/uic/3dsmax-plugin-login";

struct LoginSession;

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // False when this process has used the plug-in before: a test that needs its state at load
  // skips then (ctest runs each test alone).
  bool FreshPlugin() const { return fresh_; }

  // Drives the main loop until `condition` holds; false when it never did (bounded).
  bool RunUntil(const std::function<bool()>& condition);
  // GetUserCookie(environment), then the open dialog's handle.
  void* OpenDialog(int environment);
  // Waits until the login browser has loaded its page; its id, 0 when it did not.
  int WaitForLoginBrowser();
  // Sends a page message from the login page and waits for the page's answer ("" for the
  // plug-in's normal answer); "<closed>" when the browser went away meanwhile.
  std::string SendPageMessage(int browser, const std::string& argsJs);
  // Clicks the dialog's close button and waits until the dialog and its browsers are gone.
  bool CloseByUser(void* dialog);
  // Waits until the dialog and every browser are gone and the framework's UI thread is done with
  // them: the task that closes a browser holds the plug-in's handler until it returns, after the
  // browser left the list, and a handler that goes clears the plug-in's current one, even that
  // of a dialog opened meanwhile.
  bool WaitGone(void* dialog);
  // Waits until the browser's UI thread has run what was posted to it so far (a cookie visit),
  // running the main loop meanwhile.
  bool DrainUiThread();
  int BrowserCount();
  std::string ReadFile(const fs::path& path);

  // Where the plug-in lies: <base>/<rootPath>/<dataFolder>/bin (<base>/<rootPath>/bin for an
  // empty data folder), <base> a fresh temporary folder. Derived fixtures set these before SetUp;
  // a process holds one such place, so a test asking for another one is skipped there (ctest runs
  // each test alone).
  std::string rootPath = "EXT_C";
  // 3ds Max's project folder, below a fresh temporary folder.
  std::string projectPath = "Documents/3ds Max 2023";
  std::string dataFolder = "bpy_ostrivel";
  // Loaded by its path relative to <base>, the current folder then, and put back after.
  bool loadedByRelativePath = false;
  fs::path base, root, bin;

  decltype(&::GetUserCookie) GetUserCookie = nullptr;
  decltype(&::ShowLoginDialog) ShowLoginDialog = nullptr;
  decltype(&::hello_world) HelloWorld = nullptr;

  // Production, beta, test host.
  PageServer* hosts[3] = {};
  BpyTree* tree = nullptr;  // with the data folder "bpy_ostrivel" only
  // Closed by a test that unloads it; the next test of the process loads it again.
  LoadedLibrary* plugin = nullptr;
  fs::path projectFolder;

 private:
  LoginSession* session_ = nullptr;
  bool fresh_ = false;
};

// The login page: plain, so that the tests send the page messages themselves.
std::string LoginPageHtml(const std::string& title);

}  // namespace testsupport
