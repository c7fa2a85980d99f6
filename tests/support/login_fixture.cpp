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

// What one run of 3ds Max holds: the hosts (their names are settings, read when the plug-in
// loads), the product tree and the plug-in loaded from it.
struct LoginSession {
  std::string rootPath, projectPath, dataFolder;
  bool loadedByRelativePath = false;
  std::unique_ptr<PageServer> hosts[3];
  std::unique_ptr<BpyTree> tree;
  fs::path base, root, bin, projectFolder;
  std::unique_ptr<LoadedLibrary> plugin;
};

namespace {

const char* const kHostNames[] = {"production", "beta", "test"};

LoginSession* MakeSession(const std::string& rootPath, const std::string& projectPath, const std::string& dataFolder,
                          bool loadedByRelativePath) {
  auto* s = new LoginSession();  // kept for the process, as 3ds Max keeps its plug-ins
  s->rootPath = rootPath;
  s->projectPath = projectPath;
  s->dataFolder = dataFolder;
  s->loadedByRelativePath = loadedByRelativePath;
  const char* variables[] = {"OSTRIVEL_HOST_PRODUCTION", "OSTRIVEL_HOST_BETA", "OSTRIVEL_HOST_TEST"};
  for (int i = 0; i < 3; ++i) {
    s->hosts[i] = std::make_unique<PageServer>();
    const std::string url = s->hosts[i]->Url("");
    setenv(variables[i], url.substr(std::string("https://").size()).c_str(), 1);
  }
  const std::vector<std::string> files{"max_ostrivel_2023.so", "max_ostrivel_webprocess", "libcefhost.so",
                                       "libwinhost.so", "libmaxhost.so"};
  s->base = NewTempDir("login");
  s->root = s->base / rootPath;
  if (dataFolder == "bpy_ostrivel") {
    s->tree = BpyTree::At(s->root, files);
    s->bin = s->tree->bin();
  } else {
    s->bin = s->root / dataFolder / "bin";
    fs::create_directories(s->bin);
    for (const auto& f : files) fs::copy_file(BuildBin() / f, s->bin / f);
  }
  s->projectFolder = NewTempDir("max") / projectPath;
  MaxHost_SetProjectFolder(s->projectFolder.c_str());
  return s;
}

LoginSession* session = nullptr;

// The page servers stop when the tests have run, before the process's exit-time teardown frees
// what a request still being served would touch.
class StopServingAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!session) return;
    for (auto& host : session->hosts) host.reset();
  }
};
[[maybe_unused]] ::testing::Environment* const kStopServingAtEnd =
    ::testing::AddGlobalTestEnvironment(new StopServingAtEnd);

}  // namespace

void LoginTest::SetUp() {
  ProcessCa();
  if (!session) {
    session = MakeSession(rootPath, projectPath, dataFolder, loadedByRelativePath);
    fresh_ = true;
  } else if (session->rootPath != rootPath || session->projectPath != projectPath ||
             session->dataFolder != dataFolder || session->loadedByRelativePath != loadedByRelativePath) {
    GTEST_SKIP() << "needs a process of its own: this one loaded the plug-in from another place";
  }
  session_ = session;
  // Loaded at the first test, and again after a test unloaded it.
  if (!session->plugin || !session->plugin->handle()) {
    const fs::path library = session->bin / "max_ostrivel_2023.so";
    if (session->loadedByRelativePath) {
      const CurrentFolder atBase(session->base);
      session->plugin = std::make_unique<LoadedLibrary>(library.lexically_relative(session->base));
    } else {
      session->plugin = std::make_unique<LoadedLibrary>(library);
    }
  }
  plugin = session->plugin.get();
  for (int i = 0; i < 3; ++i) {
    hosts[i] = session->hosts[i].get();
    hosts[i]->Reset();
    hosts[i]->Page(kLoginPath, LoginPageHtml(kHostNames[i]));
  }
  tree = session->tree.get();
  base = session->base;
  root = session->root;
  bin = session->bin;
  projectFolder = session->projectFolder;
  GetUserCookie = plugin->Get<decltype(::GetUserCookie)>("GetUserCookie");
  ShowLoginDialog = plugin->Get<decltype(::ShowLoginDialog)>("ShowLoginDialog");
  HelloWorld = plugin->Get<decltype(::hello_world)>("hello_world");
  // Each test starts with no cookies, no cookie file and nothing recorded.
  std::error_code error;
  fs::remove_all(bin.parent_path() / "temp_data", error);
  CefHost_ClearCookies();
  CefHost_RefuseNextCreations(0);
  CefHost_FailInitialize(0);
  CefHost_OfferNoCookieManager(0);
  MaxHost_Reset();
  WinHost_ClearRecords();
  WinHost_SkipSleeps(1);
  // Boxes are answered as the user would; tests that answer them themselves set 0.
  WinHost_SetMessageBoxAnswer(IDOK);
}

void LoginTest::TearDown() {
  if (!session_) return;
  // 3ds Max allows what the login window calls of it on its main thread only.
  std::string wrong;
  for (int i = 0; i < MaxHost_WrongThreadCalls(); ++i) wrong += std::string(MaxHost_WrongThreadCall(i)) + " ";
  EXPECT_EQ(MaxHost_WrongThreadCalls(), 0) << wrong;
  // The next test of the process starts without a browser.
  EXPECT_TRUE(RunUntil([] { return CefHost_WaitForNoBrowsers(0) == 1; }));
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

bool LoginTest::DrainUiThread() {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  if (!CefPostTask(TID_UI, base::BindOnce(+[](std::shared_ptr<std::atomic<bool>> r) { *r = true; }, ran)))
    return false;
  return RunUntil([&] { return ran->load(); });
}

std::string LoginTest::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
