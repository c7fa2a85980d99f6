#pragma once
// Browser stand-in fixtures: an HTTPS page server trusted through OSTRIVEL_CA_BUNDLE, a client
// that records what the framework calls, and a test base that starts the framework with the
// browser helper program as its renderer.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cefhost_control.h"
#include "cefsdk.h"
#include "service_stand_in.h"

namespace testsupport {

// A text of the control surface (e.g. CefHost_Cookies) read whole; "<none>" when it answers -1.
std::string ControlText(int (*read)(char* out, int size));

// The CA of this test process; the first call points OSTRIVEL_CA_BUNDLE at it.
const TestCa& ProcessCa();

class PageServer {
 public:
  PageServer();
  // Serves with the given certificate.
  explicit PageServer(const KeyAndCert& served);
  // GET `path` answers `html`, setting each of `setCookies`.
  void Page(const std::string& path, const std::string& html, std::vector<std::string> setCookies = {});
  void Redirect(const std::string& path, const std::string& location, std::vector<std::string> setCookies = {});
  std::string Url(const std::string& path, const std::string& hostName = "127.0.0.1") const {
    return "https://" + service_.host(hostName) + path;
  }
  std::vector<RecordedRequest> RequestsTo(const std::string& path) const { return service_.RequestsTo(path); }
  // No pages, no recorded requests.
  void Reset();

 private:
  void Serve();
  struct Answer {
    int status = 200;
    std::string body, location;
    std::vector<std::string> cookies;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Answer> pages_;
  // Last, so that it stops serving before the pages go.
  ServiceStandIn service_;
};

struct ReceivedMessage {
  std::string name;
  std::vector<std::string> args;
  std::vector<CefValueType> types;
  int64_t frame = 0;
};

class RecordingClient : public CefClient,
                        public CefLifeSpanHandler,
                        public CefDisplayHandler,
                        public CefLoadHandler,
                        public CefRequestHandler {
 public:
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode code,
                   const CefString& text, const CefString& url) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;

  int CreatedCount();
  int CreatedCountLocked() const { return created_; }  // inside WaitFor only
  int LastCreatedId();
  // For WaitFor predicates, which run under the lock.
  const std::vector<ReceivedMessage>& MessagesLocked() const { return messages_; }
  const std::vector<std::string>& EventsLocked() const { return events_; }
  // Waits (bounded) until `predicate` holds; it runs under the client's lock.
  bool WaitFor(const std::function<bool()>& predicate);
  // Copies, under the lock.
  std::vector<ReceivedMessage> Messages();
  // "created", "doclose", "beforeclose", "title:...", "error:<code>", "terminated:<status>"
  std::vector<std::string> Events();
  CefRefPtr<CefBrowser> Browser(size_t index);
  // Browsers created and not yet closed, oldest first.
  std::vector<CefRefPtr<CefBrowser>> Browsers();
  // Answers a received message through the frame that sent it.
  void Answer(size_t messageIndex, const CefString& name, const std::vector<std::string>& args);
  bool createdOnUiThread = true;
  // What DoClose answers: true when the client closes the window itself.
  std::atomic<bool> doCloseHandled{false};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ReceivedMessage> messages_;
  std::vector<CefRefPtr<CefFrame>> frames_;
  std::vector<std::string> events_;
  std::vector<CefRefPtr<CefBrowser>> browsers_;
  int created_ = 0;
  int lastCreated_ = 0;
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

// Starts the framework once in this process, with max_ostrivel_webprocess as the sub-process
// program, unless it runs already; it ends with the process's tests, since it cannot start again.
bool StartFrameworkOnce();
// Closes `client`'s browsers and waits until no browser is left and every renderer has ended.
bool CloseBrowsersOf(RecordingClient& client);

// Tests on the framework of the process: each leaves no browser behind.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Serves `html` at `path`, opens a browser on it and waits for the load; the browser id.
  int Open(const std::string& html, const std::string& path = "/page");
  int OpenUrl(const std::string& url);
  std::vector<long long> Frames(int browser);
  // Runs `script` in the frame; the result text, or "<failed>" / "<threw: ...>".
  std::string Run(int browser, long long frame, const std::string& script);

  PageServer server;
  CefRefPtr<RecordingClient> client = new RecordingClient();
};

// How long a wait for the framework, a renderer or the main loop may take before the test
// fails: ends as soon as what it waits for happens, so only a broken run ever reaches it, and
// a busy machine running the sanitizers never does.
constexpr int kWaitMs = 60000;

// The peak resident size of this process so far, in kB.
long long PeakResidentKb();
// Built with a sanitizer, whose own memory use makes resident sizes say little.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

}  // namespace testsupport
