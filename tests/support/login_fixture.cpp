// The login window test base.
#include "login_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "cefhost_control.h"
#include "maxhost_control.h"
#include "winhost_control.h"

namespace testsupport {

std::string LoginPageHtml(const std::string& title) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><p>" + title +
         "</p></body></html>";
}

void LoginTest::SetUp() {
  ProcessCa();
  const char* names[] = {"production", "beta", "test"};
  const char* variables[] = {"OSTRIVEL_HOST_PRODUCTION", "OSTRIVEL_HOST_BETA", "OSTRIVEL_HOST_TEST"};
  for (int i = 0; i < 3; ++i) {
    hosts[i] = std::make_unique<PageServer>();
    hosts[i]->Page(kLoginPath, LoginPageHtml(names[i]));
    const std::string url = hosts[i]->Url("");
    setenv(variables[i], url.substr(std::string("https://").size()).c_str(), 1);
  }
  const std::vector<std::string> files{"max_ostrivel_2023.so", "max_ostrivel_webprocess", "libcefhost.so",
                                       "libwinhost.so", "libmaxhost.so"};
  base = NewTempDir("login");
  root = base / rootPath;
  if (dataFolder == "bpy_ostrivel") {
    tree = BpyTree::At(root, files);
    bin = tree->bin();
  } else {
    bin = root / dataFolder / "bin";
    fs::create_directories(bin);
    for (const auto& f : files) fs::copy_file(BuildBin() / f, bin / f);
  }
  projectFolder = NewTempDir("max") / projectPath;
  MaxHost_SetProjectFolder(projectFolder.c_str());
  WinHost_SkipSleeps(1);
  // Boxes are answered as the user would; tests that answer them themselves set 0.
  WinHost_SetMessageBoxAnswer(IDOK);
  plugin = std::make_unique<LoadedLibrary>(bin / "max_ostrivel_2023.so");
  GetUserCookie = plugin->Get<const char*(int)>("GetUserCookie");
  ShowLoginDialog = plugin->Get<uint64_t()>("ShowLoginDialog");
  HelloWorld = plugin->Get<const char*()>("hello_world");
}

void LoginTest::TearDown() {
  // 3ds Max allows what the login window calls of it on its main thread only.
  std::string wrong;
  for (int i = 0; i < MaxHost_WrongThreadCalls(); ++i) wrong += std::string(MaxHost_WrongThreadCall(i)) + " ";
  EXPECT_EQ(MaxHost_WrongThreadCalls(), 0) << wrong;
  // The library stays loaded: the framework holds its objects until it ends, which 3ds Max never
  // asks for; the test process ends it so that every framework thread is joined.
  CefShutdown();
  plugin->KeepLoaded();
  plugin.reset();
}

bool LoginTest::RunUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MaxHost_RunMainLoop(10);
  }
  return true;
}

void* LoginTest::OpenDialog(int environment) {
  EXPECT_STREQ(GetUserCookie(environment), "");
  return reinterpret_cast<void*>(static_cast<uintptr_t>(ShowLoginDialog()));
}

int LoginTest::BrowserCount() { return CefHost_ListBrowsers(nullptr, 0); }

int LoginTest::WaitForLoginBrowser() {
  int id = 0;
  const bool loaded = RunUntil([&] {
    if (CefHost_ListBrowsers(&id, 1) < 1) return false;
    return CefHost_WaitForLoads(id, 1, 0) == 1;
  });
  return loaded ? id : 0;
}

std::string LoginTest::SendPageMessage(int browser, const std::string& argsJs) {
  long long frame = 0;
  if (CefHost_ListFrames(browser, &frame, 1) < 1) return "<closed>";
  char out[256];
  CefHost_RunScript(browser, frame, ("HandleEventFunc(" + argsJs + ")").c_str(), out, sizeof out, kWaitMs);
  std::string answer = "Processing";
  RunUntil([&] {
    if (CefHost_ListBrowsers(nullptr, 0) == 0) {
      answer = "<closed>";
      return true;
    }
    if (CefHost_RunScript(browser, frame, "HandleEventFuncGetLastError()", out, sizeof out, kWaitMs) < 0) {
      answer = "<closed>";
      return true;
    }
    answer = out;
    return answer != "Processing";
  });
  return answer;
}

bool LoginTest::CloseByUser(void* dialog) {
  return WinHost_UserClose(dialog) && WaitGone(dialog);
}

bool LoginTest::WaitGone(void* dialog) {
  if (!RunUntil([&] { return BrowserCount() == 0 && !IsWindow(static_cast<HWND>(dialog)); }))
    return false;
  // The UI thread runs its tasks in turn, each released before the next: once this one ran,
  // those posted before it are done with what they held.
  const auto ran = std::make_shared<std::atomic<bool>>(false);
  if (!CefPostTask(TID_UI, base::BindOnce(+[](std::shared_ptr<std::atomic<bool>> flag) { flag->store(true); },
                                          ran)))
    return true;  // no UI thread, nothing held
  return RunUntil([&] { return ran->load(); });
}

std::string LoginTest::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
