// Browser stand-in fixtures: the page server, the recording client and the framework test base.
#include "browser_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "bpy_tree.h"

namespace testsupport {

// Asks for the length first with an empty buffer, then reads into n+1 bytes so the terminator
// fits, and trims it: a text of 3 characters is read into 4 bytes and ends as 3.
std::string ControlText(int (*read)(char*, int)) {
  const int n = read(nullptr, 0);
  if (n < 0) return "<none>";
  std::string s(static_cast<size_t>(n) + 1, '\0');
  read(s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<size_t>(n));
  return s;
}

const TestCa& ProcessCa() {
  // The CA is made once, on the first call, and never deleted, so it stays valid for as long as
  // the process runs; setenv overwrites any earlier OSTRIVEL_CA_BUNDLE.
  static const TestCa* ca = [] {
    auto* made = new TestCa();
    const auto pem = NewTempDir("cefca") / "ca.pem";
    made->WritePem(pem.string());
    setenv("OSTRIVEL_CA_BUNDLE", pem.c_str(), 1);
    return made;
  }();
  return *ca;
}

PageServer::PageServer() : service_(&ProcessCa()) { Serve(); }

PageServer::PageServer(const KeyAndCert& served) : service_(served) { Serve(); }

void PageServer::Serve() {
  // The handler runs on the server's threads while tests change pages, hence the lock; returning
  // false for an unknown path leaves that request to ServiceStandIn.
  service_.SetHandler([this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    const auto it = pages_.find(req.path);
    if (it == pages_.end()) return false;
    res.status = it->second.status;
    for (const auto& c : it->second.cookies) res.set_header("Set-Cookie", c);
    // Location is set only for redirects, whose answers carry a non-empty location.
    if (!it->second.location.empty()) res.set_header("Location", it->second.location);
    res.set_content(it->second.body, "text/html; charset=utf-8");
    return true;
  });
}

void PageServer::Page(const std::string& path, const std::string& html, std::vector<std::string> setCookies) {
  std::lock_guard lock(mutex_);
  // A later Page or Redirect for the same path replaces the earlier answer.
  pages_[path] = Answer{200, html, "", std::move(setCookies)};
}

void PageServer::Reset() {
  {
    std::lock_guard lock(mutex_);
    pages_.clear();
  }
  // The page lock is released first, so ForgetRequests runs without holding mutex_.
  service_.ForgetRequests();
}

void PageServer::Redirect(const std::string& path, const std::string& location, std::vector<std::string> setCookies) {
  std::lock_guard lock(mutex_);
  pages_[path] = Answer{302, "", location, std::move(setCookies)};
}

bool RecordingClient::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefProcessId,
                                               CefRefPtr<CefProcessMessage> message) {
  ReceivedMessage m;
  m.name = message->GetName().ToString();
  auto args = message->GetArgumentList();
  for (size_t i = 0; i < args->GetSize(); ++i) {
    m.args.push_back(args->GetString(i).ToString());
    // Types are kept beside the string texts so tests can check what kind of value each argument
    // was.
    m.types.push_back(args->GetType(i));
  }
  // Frame id 0 stands for a message that came without a frame.
  m.frame = frame ? frame->GetIdentifier() : 0;
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(m));
    // frames_ grows in step with messages_, so Answer finds a message's sender by the same index.
    frames_.push_back(frame);
  }
  changed_.notify_all();
  return true;
}

void RecordingClient::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) {
  std::lock_guard lock(mutex_);
  events_.push_back("title:" + title.ToString());
  changed_.notify_all();
}

void RecordingClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  std::lock_guard lock(mutex_);
  // Once any creation runs off the UI thread, the flag stays false.
  createdOnUiThread = createdOnUiThread && CefCurrentlyOn(TID_UI);
  browsers_.push_back(browser);
  lastCreated_ = browser->GetIdentifier();
  ++created_;
  events_.push_back("created");
  changed_.notify_all();
}

bool RecordingClient::DoClose(CefRefPtr<CefBrowser>) {
  std::lock_guard lock(mutex_);
  events_.push_back("doclose");
  changed_.notify_all();
  return doCloseHandled;
}

void RecordingClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  std::lock_guard lock(mutex_);
  events_.push_back("beforeclose");
  // Closed browsers leave browsers_, so Browsers lists only the ones still open.
  std::erase_if(browsers_, [&](const CefRefPtr<CefBrowser>& b) { return b->IsSame(browser); });
  changed_.notify_all();
}

void RecordingClient::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode code, const CefString& text,
                                  const CefString&) {
  std::lock_guard lock(mutex_);
  events_.push_back("error:" + std::to_string(code) + ":" + text.ToString());
  changed_.notify_all();
}

void RecordingClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus status) {
  std::lock_guard lock(mutex_);
  events_.push_back("terminated:" + std::to_string(status));
  changed_.notify_all();
}

bool RecordingClient::WaitFor(const std::function<bool()>& predicate) {
  std::unique_lock lock(mutex_);
  // Returns the predicate's value at the end, so false means the wait ran out after kWaitMs.
  return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs), predicate);
}

int RecordingClient::CreatedCount() {
  std::lock_guard lock(mutex_);
  return created_;
}

int RecordingClient::LastCreatedId() {
  std::lock_guard lock(mutex_);
  return lastCreated_;
}

std::vector<ReceivedMessage> RecordingClient::Messages() {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::string> RecordingClient::Events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<CefRefPtr<CefBrowser>> RecordingClient::Browsers() {
  std::lock_guard lock(mutex_);
  return browsers_;
}

CefRefPtr<CefBrowser> RecordingClient::Browser(size_t index) {
  std::lock_guard lock(mutex_);
  return index < browsers_.size() ? browsers_[index] : nullptr;
}

void RecordingClient::Answer(size_t index, const CefString& name, const std::vector<std::string>& args) {
  CefRefPtr<CefFrame> frame;
  {
    std::lock_guard lock(mutex_);
    // On failure, ASSERT_LT returns from this function before an out-of-range index is used.
    ASSERT_LT(index, frames_.size());
    frame = frames_[index];
  }
  auto message = CefProcessMessage::Create(name);
  auto list = message->GetArgumentList();
  list->SetSize(args.size());
  for (size_t i = 0; i < args.size(); ++i) list->SetString(i, args[i]);
  frame->SendProcessMessage(PID_RENDERER, message);
}

namespace {

// The framework of the process ends after its last test, joining its threads and renderers.
class FrameworkEnd : public ::testing::Environment {
 public:
  void TearDown() override { CefShutdown(); }
};
// Registered during static initialisation; gtest takes ownership of the environment and calls its
// TearDown after every test has run.
[[maybe_unused]] ::testing::Environment* const kFrameworkEnd = ::testing::AddGlobalTestEnvironment(new FrameworkEnd);

}  // namespace

long long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  // The line reads like "VmHWM:  1234 kB": stoll skips the spaces after the 6-character prefix and
  // stops at the unit. The function gives 0 when the line is absent.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  return 0;
}

bool StartFrameworkOnce() {
  // Called first so OSTRIVEL_CA_BUNDLE is set before the framework and its renderer processes
  // start, including on later calls that find the framework already running.
  ProcessCa();
  if (CefHost_IsInitialized()) return true;
  CefSettings settings;
  settings.no_sandbox = 1;
  // The framework runs its own message loop thread, so tests block in WaitFor instead of pumping a
  // loop.
  settings.multi_threaded_message_loop = 1;
  CefString(&settings.browser_subprocess_path) = (BuildBin() / "max_ostrivel_webprocess").string();
  return CefInitialize(CefMainArgs(), settings, nullptr, nullptr);
}

bool CloseBrowsersOf(RecordingClient& client) {
  for (const auto& browser : client.Browsers()) browser->GetHost()->CloseBrowser(true);
  // True only when CefHost_WaitForNoBrowsers answers 1 within kWaitMs; CloseBrowser(true) forces
  // each close.
  return CefHost_WaitForNoBrowsers(kWaitMs) == 1;
}

void BrowserTest::SetUp() { ASSERT_TRUE(StartFrameworkOnce()); }

void BrowserTest::TearDown() { EXPECT_TRUE(CloseBrowsersOf(*client)); }

int BrowserTest::OpenUrl(const std::string& url) {
  const int before = client->CreatedCount();
  CefWindowInfo info;
  EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, client, url, CefBrowserSettings(), nullptr, nullptr));
  // The count taken before creation lets the wait tell this browser from earlier ones; the
  // predicate uses CreatedCountLocked because WaitFor already holds the lock.
  EXPECT_TRUE(client->WaitFor([&] { return client->CreatedCountLocked() > before; }));
  const int id = client->LastCreatedId();
  // Waits for one finished load of the new browser; failures are reported, but the id is still
  // returned.
  EXPECT_EQ(1, CefHost_WaitForLoads(id, 1, kWaitMs));
  return id;
}

int BrowserTest::Open(const std::string& html, const std::string& path) {
  server.Page(path, html);
  return OpenUrl(server.Url(path));
}

std::vector<long long> BrowserTest::Frames(int browser) {
  // There is room for at most 64 frame ids. The count is clamped to 0..64, so a negative answer
  // gives an empty list and a larger one is cut to 64.
  std::vector<long long> ids(64);
  const int n = CefHost_ListFrames(browser, ids.data(), static_cast<int>(ids.size()));
  ids.resize(static_cast<size_t>(std::max(0, std::min(n, 64))));
  return ids;
}

std::string BrowserTest::Run(int browser, long long frame, const std::string& script) {
  // The result buffer has 4096 bytes, and n is clamped to 4095, leaving a byte for the terminator;
  // -1 gives "<failed>" and -2 gives "<threw>".
  std::string out(4096, '\0');
  const int n = CefHost_RunScript(browser, frame, script.c_str(), out.data(), static_cast<int>(out.size()), kWaitMs);
  if (n == -1) return "<failed>";
  out.resize(std::min<size_t>(static_cast<size_t>(n), out.size() - 1));
  return n == -2 ? "<threw>" : out;
}

}  // namespace testsupport
