// The browser process: start-up, browser creation and closing, page loads, renderer records.
#include "browser_process.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>

#include "cookie_store.h"

namespace cefhost {
namespace {

// What a renderer may ask of its browser: frames as a page may have them, and texts of their size.
constexpr size_t kMaxFrames = 1000;
// Caps the summed name and text of all child frames of one browser. It is checked as text > cap −
// used, so the sum cannot overflow.
constexpr size_t kMaxFrameTextBytes = 8u << 20;
// What a browser's renderer may have waiting for the UI thread.
constexpr size_t kMaxBacklogRecords = 1024;
// A reader thread blocks in UiBacklog::Enter once either cap is reached. A renderer that floods
// records is therefore slowed rather than queued without bound.
constexpr size_t kMaxBacklogBytes = 8u << 20;

// What a record takes while it waits.
size_t RecordBytes(const Wire& w) {
  // This is an estimate: the record itself, its strings, and for each argument entry the entry
  // plus any wide-string payload. Other argument kinds count only their sizeof.
  size_t bytes = sizeof(Wire) + w.name.size() + w.text.size();
  if (w.args)
    for (const auto& e : w.args->entries()) {
      bytes += sizeof(e);
      if (const auto* text = std::get_if<std::wstring>(&e)) bytes += text->size() * sizeof(wchar_t);
    }
  return bytes;
}

}  // namespace

// Blocks until both totals are under their caps or the backlog closes, and returns false once
// closed. Only the state before entry is checked. Worked: with 8 MiB − 1 byte waiting, a 2 MiB
// record still enters.
bool UiBacklog::Enter(size_t bytes) {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return closed_ || (count_ < kMaxBacklogRecords && bytes_ < kMaxBacklogBytes); });
  if (closed_) return false;
  ++count_;
  bytes_ += bytes;
  return true;
}

// Pairs with a true Enter of the same byte count. notify_all wakes every blocked reader, and each
// rechecks the caps.
void UiBacklog::Leave(size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    --count_;
    bytes_ -= bytes;
  }
  room_.notify_all();
}

// After this, every current and later Enter returns false. Leave still works, so records already
// posted can settle their counts.
void UiBacklog::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  room_.notify_all();
}

size_t UiBacklog::Count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

size_t UiBacklog::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

// Every function here shares this one Host. Its mutex guards the browser map, the pending
// requests, the links and the host flags.
Host& TheHost() {
  static Host* host = new Host();  // the framework is never torn down with the process's statics
  return *host;
}

// Returns a counted reference, so the browser stays alive after the lock is released even if it
// leaves the map.
CefRefPtr<BrowserImpl> FindBrowser(int id) {
  Host& h = TheHost();
  std::lock_guard lock(h.mutex);
  const auto it = h.browsers.find(id);
  return it == h.browsers.end() ? nullptr : it->second;
}

// The pending entry is made before sending, so an answer arriving on a reader thread finds it, and
// the lock is dropped across Send. The call waits at most timeoutMs (a negative value counts as
// 0). A timeout clears text and returns false; an entry marked done without ok returns false but
// keeps its text.
bool Request(int browser, Wire wire, int timeoutMs, std::string& text) {
  const auto b = FindBrowser(browser);
  const auto link = b ? b->Link() : nullptr;
  if (!link) return false;
  Host& h = TheHost();
  std::unique_lock lock(h.mutex);
  const int64_t id = h.nextRequest++;
  h.pending[id].browser = browser;
  wire.request = id;
  lock.unlock();
  const bool sent = link->Send(wire);
  lock.lock();
  if (sent)
    h.changed.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                       [&] { return h.pending[id].done; });
  // Copied before erasing, so the id leaves the map whether or not an answer came. A late Complete
  // then finds nothing.
  const PendingRequest answer = h.pending[id];
  h.pending.erase(id);
  text = answer.text;
  if (!answer.done) text.clear();
  return answer.done && answer.ok;
}

namespace {

// Runs on a link's reader thread for ScriptResult records. An id already erased by a timed-out
// Request is ignored.
void Complete(int64_t request, bool ok, std::string text) {
  Host& h = TheHost();
  {
    std::lock_guard lock(h.mutex);
    const auto it = h.pending.find(request);
    if (it == h.pending.end()) return;
    it->second.done = true;
    it->second.ok = ok;
    it->second.text = std::move(text);
  }
  h.changed.notify_all();
}

// Sets done without touching ok. Each waiting Request of that browser wakes and returns false at
// once instead of at its timeout.
void FailRequestsOf(int browser) {
  Host& h = TheHost();
  {
    std::lock_guard lock(h.mutex);
    for (auto& [id, p] : h.pending)
      if (p.browser == browser && !p.done) p.done = true;
  }
  h.changed.notify_all();
}

// CefInitialize stores this text on every call, including calls it then refuses.
std::string SettingsText(const CefSettings& s) {
  std::ostringstream o;
  auto str = [](const cef_string_t& v) { return CefString(&v).ToString(); };
  o << "no_sandbox=" << s.no_sandbox << "\n"
    << "browser_subprocess_path=" << str(s.browser_subprocess_path) << "\n"
    << "multi_threaded_message_loop=" << s.multi_threaded_message_loop << "\n"
    << "external_message_pump=" << s.external_message_pump << "\n"
    << "windowless_rendering_enabled=" << s.windowless_rendering_enabled << "\n"
    << "command_line_args_disabled=" << s.command_line_args_disabled << "\n"
    << "cache_path=" << str(s.cache_path) << "\n"
    << "root_cache_path=" << str(s.root_cache_path) << "\n"
    << "persist_session_cookies=" << s.persist_session_cookies << "\n"
    << "user_agent=" << str(s.user_agent) << "\n"
    << "locale=" << str(s.locale) << "\n"
    << "log_file=" << str(s.log_file) << "\n"
    << "log_severity=" << s.log_severity << "\n"
    << "remote_debugging_port=" << s.remote_debugging_port << "\n"
    << "background_color=" << s.background_color << "\n";
  return o.str();
}

// The program as Windows would start it: a name given with ".exe" is found without it here.
std::string SubprocessProgram(std::string path) {
  // Worked: "bin/render.exe" that does not exist becomes "bin/render". A path that exists, or one
  // of four bytes or fewer, is kept.
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 && path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0)
    path.erase(path.size() - 4);
  return path;
}

// Adapts a once-only closure to the task interface that CefPostTask queues.
class ClosureTask : public CefTask {
 public:
  explicit ClosureTask(base::OnceClosure closure) : closure_(std::move(closure)) {}
  void Execute() override { std::move(closure_).Run(); }

 private:
  base::OnceClosure closure_;
  IMPLEMENT_REFCOUNTING(ClosureTask);
};

// Only the UI and IO threads exist, so CefPostTask refuses a task for any other thread id.
TaskThread* ThreadFor(CefThreadId id) {
  Host& h = TheHost();
  if (id == TID_UI) return &h.ui;
  if (id == TID_IO) return &h.io;
  return nullptr;
}

}  // namespace

// ---- frames as the browser process sees them

bool FrameProxy::IsValid() {
  // True only while the browser is in the host's map and still lists this frame id.
  const auto b = FindBrowser(browserId_);
  return b && b->GetFrame(id_) != nullptr;
}

CefString FrameProxy::GetName() {
  std::lock_guard lock(mutex_);
  return name_;
}

CefString FrameProxy::GetURL() {
  std::lock_guard lock(mutex_);
  return url_;
}

void FrameProxy::SetUrl(const std::string& url) {
  std::lock_guard lock(mutex_);
  url_ = url;
}

// True for the first call only. FetchFrame relies on this to fetch each child frame at most once.
bool FrameProxy::TakeFetch() {
  std::lock_guard lock(mutex_);
  return !std::exchange(fetched_, true);
}

CefRefPtr<CefBrowser> FrameProxy::GetBrowser() { return FindBrowser(browserId_); }

void FrameProxy::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) {
  // Only messages to the renderer are carried. They are sent as ProcessMessage records and dropped
  // when the browser is closed or has no link.
  if (target != PID_RENDERER || !message) return;
  const auto b = FindBrowser(browserId_);
  const auto link = b ? b->Link() : nullptr;
  if (!link) return;
  Wire w;
  w.kind = Kind::ProcessMessage;
  w.frame = id_;
  w.name = message->GetName().ToString();
  w.args = message->GetArgumentList();
  link->Send(w);
}

// ---- browsers

BrowserImpl::BrowserImpl(int id, CefRefPtr<CefClient> client, std::string url, const CefWindowInfo& info,
                         bool popup)
    : id_(id),
      popup_(popup),
      url_(std::move(url)),
      info_(info),
      main_(new FrameProxy(id, MainFrameId(id), true, url_, "")),
      client_(std::move(client)) {
  // The main frame is in both lists from construction, so lookups and counts include it before any
  // renderer record arrives.
  frames_.push_back(main_);
  frameById_[main_->GetIdentifier()] = main_;
}

bool BrowserImpl::IsLoading() {
  std::lock_guard lock(mutex_);
  return loading_;
}

bool BrowserImpl::HasDocument() {
  std::lock_guard lock(mutex_);
  return hasDocument_;
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(int64_t identifier) {
  std::lock_guard lock(mutex_);
  const auto it = frameById_.find(identifier);
  return it == frameById_.end() ? nullptr : it->second;
}

size_t BrowserImpl::GetFrameCount() {
  std::lock_guard lock(mutex_);
  return frames_.size();
}

void BrowserImpl::GetFrameIdentifiers(std::vector<int64_t>& identifiers) {
  std::lock_guard lock(mutex_);
  identifiers.clear();
  for (const auto& f : frames_) identifiers.push_back(f->GetIdentifier());
}

CefWindowHandle BrowserImpl::GetWindowHandle() {
  std::lock_guard lock(mutex_);
  return window_;
}

CefRefPtr<CefClient> BrowserImpl::GetClient() {
  std::lock_guard lock(mutex_);
  return client_;
}

std::shared_ptr<RendererLink> BrowserImpl::Link() {
  std::lock_guard lock(mutex_);
  // Null once Closed, even though Finish and Abandon leave link_ set, so nothing more is sent to a
  // closing renderer.
  return state_ == State::Closed ? nullptr : link_;
}

int BrowserImpl::Loads() {
  std::lock_guard lock(mutex_);
  return loads_;
}

bool BrowserImpl::Created() {
  std::lock_guard lock(mutex_);
  return state_ == State::Open;
}

// Used at shutdown. Client and link are swapped out under the lock and released when the method
// returns, so their destructors run without this browser's mutex held.
void BrowserImpl::Detach() {
  CefRefPtr<CefClient> client;
  std::shared_ptr<RendererLink> link;
  {
    std::lock_guard lock(mutex_);
    state_ = State::Closed;
    client.swap(client_);
    link.swap(link_);
  }
  backlog_->Close();
}

CefRefPtr<CefLifeSpanHandler> BrowserImpl::LifeSpan() {
  const auto client = GetClient();
  return client ? client->GetLifeSpanHandler() : nullptr;
}

CefRefPtr<CefLoadHandler> BrowserImpl::LoadHandler() {
  const auto client = GetClient();
  return client ? client->GetLoadHandler() : nullptr;
}

void BrowserImpl::ReportTermination(cef_termination_status_t status) {
  const auto client = GetClient();
  if (auto request = client ? client->GetRequestHandler() : nullptr)
    request->OnRenderProcessTerminated(this, status);
}

// Runs on the UI thread, posted by OpenBrowser. The window is made before the renderer is launched
// with this browser's id. Window and link are published before OnAfterCreated. The first load
// starts last, so its result finds the browser Open.
void BrowserImpl::Open() {
  Host& h = TheHost();
  std::string program;
  CefRefPtr<CefApp> app;
  {
    std::lock_guard lock(h.mutex);
    // Read under the host lock because CefInitialize writes these fields and CefShutdown swaps app
    // out.
    program = SubprocessProgram(h.subprocessPath);
    app = h.app;
  }
  CefWindowHandle window = nullptr;
  // Windowless browsers get no native window. window_ stays null, which makes RequestClose finish
  // them at once.
  if (!info_.windowless_rendering_enabled) {
    // A parent that died since the request takes the browser with it: it is never created.
    window = CreateBrowserWindow(info_.parent_window, info_.style, info_.bounds.x, info_.bounds.y, info_.bounds.width,
                                 info_.bounds.height, id_);
    if (!window) return Abandon();
  }
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->SetProgram(program);
  line->AppendSwitchWithValue("type", "renderer");
  // The renderer learns its browser id from this switch. OnBeforeChildProcessLaunch may add
  // further switches.
  line->AppendSwitchWithValue("renderer-client-id", std::to_string(id_));
  if (app)
    if (auto handler = app->GetBrowserProcessHandler()) handler->OnBeforeChildProcessLaunch(line);
  CefRefPtr<BrowserImpl> self(this);
  auto link = RendererLink::Spawn(
      line->Argv(),
      [self, backlog = backlog_](Wire w) {
        if (w.kind == Kind::ScriptResult) return Complete(w.request, w.name == "ok", std::move(w.text));
        const size_t bytes = RecordBytes(w);
        // May block this reader until the UI thread drains records. False means the browser
        // closed, and the record is dropped.
        if (!backlog->Enter(bytes)) return;
        const bool posted = TheHost().ui.Post([self, backlog, bytes, w = std::move(w)]() mutable {
          self->OnRendererMessage(std::move(w));
          backlog->Leave(bytes);
        });
        if (!posted) backlog->Leave(bytes);
      },
      [self] {
        FailRequestsOf(self->id_);
        TheHost().ui.Post([self] { self->OnRendererGone(); });
      });
  {
    std::lock_guard lock(h.mutex);
    // A failed spawn leaves no link. The browser still opens and reports TS_LAUNCH_FAILED below.
    if (link) h.links.push_back(link);
  }
  {
    std::lock_guard lock(mutex_);
    window_ = window;
    link_ = link;
    state_ = State::Open;
    loading_ = true;
  }
  if (auto life = LifeSpan()) life->OnAfterCreated(this);
  if (auto load = LoadHandler()) {
    load->OnLoadingStateChange(this, true, false, false);
    load->OnLoadStart(this, main_);
  }
  // Reported after OnAfterCreated, so the client knows the browser before it hears that its
  // renderer failed to start.
  if (!link) ReportTermination(TS_LAUNCH_FAILED);
  Load(url_, [self](FetchResult result) { self->OnFetched(result); });
}

// The fetch result is posted to the UI thread, where the load is marked finished in the host's
// load list before onUi runs.
void BrowserImpl::Load(std::string url, std::function<void(FetchResult)> onUi) {
  CefRefPtr<BrowserImpl> self(this);
  TheHost().loads.Start(id_, std::move(url), [self, onUi](int64_t load, FetchResult result) {
    TheHost().ui.Post([onUi, load, result = std::move(result)]() mutable {
      TheHost().loads.Finished(load);
      onUi(std::move(result));
    });
  });
}

// Used when the window could not be made. The browser never reaches Open, so it gets neither
// OnAfterCreated nor OnBeforeClose.
void BrowserImpl::Abandon() {
  {
    std::lock_guard lock(mutex_);
    state_ = State::Closed;
  }
  LeaveList();
}

void BrowserImpl::LeaveList() {
  CefRefPtr<CefClient> client;
  {
    std::lock_guard lock(mutex_);
    client.swap(client_);
  }
  // The browser lets go of its client before it leaves the list, so whoever
  // sees the list empty sees the clients of its browsers gone too.
  client = nullptr;
  Host& h = TheHost();
  {
    std::lock_guard lock(h.mutex);
    h.browsers.erase(id_);
  }
  // Wakes threads waiting on h.changed for the browser map to change.
  h.changed.notify_all();
}

// A success hands the URL and body to the renderer as a Load record, and the load then ends with
// its LoadDone. A fetch error, or a failed send, reports OnLoadError and ends the load as failed.
// Worked: error 0 with a dead link reports ERR_FAILED with the text "ERR_FAILED".
void BrowserImpl::OnFetched(const FetchResult& r) {
  std::shared_ptr<RendererLink> link;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Open) return;
    link = link_;
    // Kept so that the later LoadDone reports this status to OnLoadEnd.
    status_ = r.status;
  }
  if (r.error == 0) {
    main_->SetUrl(r.url);
    Wire w;
    w.kind = Kind::Load;
    w.name = r.url;
    w.text = r.body;
    if (link && link->Send(w)) return;
  }
  const int code = r.error ? r.error : ERR_FAILED;
  if (auto load = LoadHandler())
    load->OnLoadError(this, main_, static_cast<cef_errorcode_t>(code), r.error ? r.errorText : "ERR_FAILED",
                      r.url.empty() ? url_ : r.url);
  FinishLoad(0, true);
}

// The loading_ flag makes this act once per load, so a LoadDone after a failure does nothing.
// hasDocument_ only ever turns true, and loads_ counts every finished load.
void BrowserImpl::FinishLoad(int status, bool failed) {
  {
    std::lock_guard lock(mutex_);
    if (!loading_) return;
    loading_ = false;
    hasDocument_ = hasDocument_ || !failed;
    ++loads_;
  }
  if (auto load = LoadHandler()) {
    if (!failed) load->OnLoadEnd(this, main_, status);
    load->OnLoadingStateChange(this, false, false, false);
  }
  TheHost().changed.notify_all();
}

// Runs on the UI thread for each posted record. Nothing is done once the browser has left Open.
void BrowserImpl::OnRendererMessage(Wire w) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Open) return;
  }
  switch (w.kind) {
    case Kind::FrameCreated: {
      std::lock_guard lock(mutex_);
      const size_t text = w.name.size() + w.text.size();
      // Past the frames a page may have, or the text they may take, the renderer's frames are
      // not taken.
      if (frameById_.count(w.frame) || frames_.size() >= kMaxFrames ||
          text > kMaxFrameTextBytes - frameTextBytes_)
        break;
      // Frames are never removed, so the frame count and the text budget only grow over a
      // browser's life. A repeated frame id is ignored.
      frameTextBytes_ += text;
      CefRefPtr<FrameProxy> frame = new FrameProxy(id_, w.frame, false, w.name, w.text);
      frames_.push_back(frame);
      frameById_[w.frame] = frame;
      break;
    }
    case Kind::Title: {
      const auto client = GetClient();
      // An empty title shows the main frame's URL. Other titles are cut to kMaxTitleChars
      // characters.
      if (auto display = client ? client->GetDisplayHandler() : nullptr)
        display->OnTitleChange(this, w.text.empty() ? main_->GetURL()
                                                    : CefString(CutToCharacters(std::move(w.text), kMaxTitleChars)));
      break;
    }
    case Kind::LoadDone: {
      // LoadDone carries no status of its own, so the one stored by OnFetched is used.
      int status;
      {
        std::lock_guard lock(mutex_);
        status = status_;
      }
      FinishLoad(status, false);
      break;
    }
    case Kind::ProcessMessage: {
      const auto frame = GetFrame(w.frame);
      const auto client = GetClient();
      if (!frame || !client) break;
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(w.name);
      // The argument entries are moved, not copied, into the new message.
      message->GetArgumentList()->entries() = std::move(w.args->entries());
      client->OnProcessMessageReceived(this, frame, PID_RENDERER, message);
      break;
    }
    case Kind::FetchFrame: {
      // Only a frame the renderer announced, once, at the address it announced.
      const auto known = GetFrame(w.frame);
      auto* proxy = static_cast<FrameProxy*>(known.get());
      if (!proxy || proxy->IsMain() || !proxy->TakeFetch()) break;
      CefRefPtr<BrowserImpl> self(this);
      const std::string url = proxy->GetURL().ToString();
      // Fetched through the same load path as pages. On failure the answer carries the error code
      // in its request field, empty text and the announced URL.
      Load(url, [self, frame = w.frame, url](FetchResult r) {
        Wire answer;
        answer.kind = Kind::FrameContent;
        answer.frame = frame;
        answer.name = r.error ? url : r.url;
        answer.text = r.error ? std::string() : std::move(r.body);
        answer.request = r.error;
        // On success the frame's URL becomes the fetched URL, following any redirect.
        if (const auto f = self->GetFrame(frame)) static_cast<FrameProxy*>(f.get())->SetUrl(answer.name);
        if (const auto link = self->Link()) link->Send(answer);
      });
      break;
    }
    default: break;
  }
}

void BrowserImpl::OnRendererGone() {
  // The renderer has ended and been reaped: its threads are joined and its pipes closed here.
  std::shared_ptr<RendererLink> link;
  bool open;
  {
    std::lock_guard lock(mutex_);
    link = link_;
    open = state_ == State::Open;
  }
  // Only a link that reports Gone is joined, so joining never waits on a live renderer. link_ is
  // cleared only if it still holds this link.
  if (link && link->Gone()) {
    link->Join();
    link->DropCallbacks();
    Host& h = TheHost();
    {
      std::lock_guard lock(h.mutex);
      std::erase(h.links, link);
    }
    h.changed.notify_all();
    std::lock_guard lock(mutex_);
    if (link_ == link) link_.reset();
  }
  // A browser already closed gets no load or termination reports.
  if (!open) return;
  // The page is gone; a load in flight ends as failed.
  FinishLoad(0, true);
  // As the framework tells it: an ordinary exit is no termination.
  const int status = link ? link->WaitStatus() : 0;
  // Worked: a renderer ended by SIGKILL reports TS_PROCESS_WAS_KILLED, by SIGSEGV
  // TS_PROCESS_CRASHED, by exit code 3 TS_ABNORMAL_TERMINATION, and by exit 0 nothing.
  if (WIFSIGNALED(status))
    ReportTermination(WTERMSIG(status) == SIGKILL ? TS_PROCESS_WAS_KILLED : TS_PROCESS_CRASHED);
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    ReportTermination(TS_ABNORMAL_TERMINATION);
  TheHost().changed.notify_all();
}

void BrowserImpl::CloseBrowser(bool force_close) {
  // Nothing happens within the call: the framework closes the browser on its own, later.
  CefRefPtr<BrowserImpl> self(this);
  TheHost().ui.Post([self, force_close] { self->RequestClose(force_close); });
}

// Runs on the UI thread. A held close is queued whole and rerun later, before any state check.
void BrowserImpl::RequestClose(bool force) {
  {
    Host& h = TheHost();
    std::lock_guard lock(h.mutex);
    // Held: the close waits before it begins, as a slow one would.
    if (h.holdCloses) {
      h.heldCloses.emplace_back([self = CefRefPtr<BrowserImpl>(this), force] { self->RequestClose(force); });
      return;
    }
  }
  CefWindowHandle window;
  {
    std::lock_guard lock(mutex_);
    // closeAsked_ makes every close after the first do nothing. A browser that is not yet Open
    // ignores closes.
    if (state_ != State::Open || closeAsked_) return;
    closeAsked_ = true;
    window = window_;
  }
  const auto life = LifeSpan();
  if (life && life->DoClose(this)) return;  // the client sends its own close
  // Without a window, whether windowless or already destroyed, the browser finishes at once.
  if (!window) return Finish();
  // The standard close notification goes to the top-level window; the browser ends with it.
  PostMessageW(TopLevelWindowOf(window), WM_CLOSE, 0, 0);
}

// Reached through OnBrowserWindowDestroyed. window_ is cleared first, so a later close does not
// post to a dead window.
void BrowserImpl::OnWindowDestroyed() {
  {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
  }
  {
    // A slow close: the browser outlives its window until the UI thread gets to it.
    Host& h = TheHost();
    std::lock_guard lock(h.mutex);
    if (h.holdCloses) {
      h.heldCloses.emplace_back([self = CefRefPtr<BrowserImpl>(this)] { self->Finish(); });
      return;
    }
  }
  Finish();
}

// The state check lets only the first call from Open do the teardown. It closes the backlog and
// link, cancels loads, fails requests, sends OnBeforeClose and drops the browser from the map.
void BrowserImpl::Finish() {
  std::shared_ptr<RendererLink> link;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Open) return;
    state_ = State::Closed;
    link = link_;
  }
  // The renderer is told to end; the link stays until it has, and is joined then.
  backlog_->Close();
  if (link) link->Close();
  TheHost().loads.Cancel(id_);
  FailRequestsOf(id_);
  if (const auto life = LifeSpan()) life->OnBeforeClose(this);
  LeaveList();
}

void OnBrowserWindowDestroyed(int browserId) {
  if (const auto browser = FindBrowser(browserId)) browser->OnWindowDestroyed();
}

}  // namespace cefhost

using cefhost::TheHost;

namespace cefhost {

// Creation is asynchronous: true only means Open was queued for the UI thread. Each refusal
// counted in refuseCreations is used up by one call.
bool OpenBrowser(CefRefPtr<CefClient> client, const std::string& url, const CefWindowInfo& info, bool popup) {
  auto& h = TheHost();
  // A window cannot be made under a parent that is gone.
  if (!info.windowless_rendering_enabled && info.parent_window && !IsWindow(info.parent_window)) return false;
  CefRefPtr<BrowserImpl> browser;
  {
    std::lock_guard lock(h.mutex);
    if (!h.initialized || h.subprocessPath.empty()) return false;
    if (h.refuseCreations > 0) {
      --h.refuseCreations;
      return false;
    }
    const int id = h.nextBrowserId++;
    browser = new BrowserImpl(id, client, url, info, popup);
    h.browsers[id] = browser;
  }
  // If the post is refused, the browser leaves the map again and its id is not reused.
  if (h.ui.Post([browser] { browser->Open(); })) return true;
  std::lock_guard lock(h.mutex);
  h.browsers.erase(browser->GetIdentifier());
  return false;
}

}  // namespace cefhost

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                   const CefString& url, const CefBrowserSettings&, CefRefPtr<CefDictionaryValue>,
                                   CefRefPtr<CefRequestContext>) {
  // Browser settings, extra info and request context are ignored, and the browser is never marked
  // as a popup.
  return cefhost::OpenBrowser(client, url.ToString(), windowInfo, false);
}

void CefWindowInfo::SetAsChild(CefWindowHandle parent, const CefRect& windowBounds) {
  // WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP
  style = 0x56010000;
  parent_window = parent;
  bounds = windowBounds;
}

void CefWindowInfo::SetAsWindowless(CefWindowHandle parent) {
  // No style or bounds are set, since Open makes no window for a windowless browser.
  windowless_rendering_enabled = 1;
  parent_window = parent;
}

void CefWindowInfo::SetAsPopup(CefWindowHandle parent, const CefString& windowName) {
  // WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE
  style = 0x16CF0000;
  parent_window = parent;
  CefString name(&window_name);
  name = windowName;
  // Bounds are zeroed, so a popup is requested at 0,0 with no size.
  bounds = {};
}

// The browser subprocess path comes from the settings, or else from the browser-subprocess-path
// switch after the app may have edited the command line. An empty path still lets this succeed,
// but OpenBrowser then refuses every browser.
bool CefInitialize(const CefMainArgs&, const CefSettings& settings, CefRefPtr<CefApp> application, void*) {
  auto& h = TheHost();
  CefRefPtr<CefCommandLine> line = CefCommandLine::GetGlobalCommandLine();
  {
    std::lock_guard lock(h.mutex);
    h.haveSettings = true;
    h.settingsText = cefhost::SettingsText(settings);
    // Once per process: after CefShutdown the framework does not start again.
    if (h.initialized || h.shutDown || h.failInitialize) return false;
  }
  if (application) application->OnBeforeCommandLineProcessing(CefString(), line);
  std::string path = CefString(&settings.browser_subprocess_path).ToString();
  if (path.empty()) path = line->GetSwitchValue("browser-subprocess-path").ToString();
  {
    std::lock_guard lock(h.mutex);
    h.commandLineText = line->GetCommandLineString().ToString();
    h.subprocessPath = path;
    h.app = application;
    h.initialized = true;
  }
  // The stand-in always runs its own UI thread: there is no message loop to hand it.
  h.ui.Start(true);
  h.io.Start();
  if (application)
    if (auto handler = application->GetBrowserProcessHandler())
      h.ui.Post([handler] { handler->OnContextInitialized(); });
  return true;
}

// The worker threads stop first, so no posted task runs during teardown. The shared state is then
// swapped out and pending requests are marked done, and held closes are dropped without running.
// Backlogs close before links are killed and joined, so no reader is left blocked in Enter.
// Browsers are detached last, with no OnBeforeClose.
void CefShutdown() {
  auto& h = TheHost();
  {
    std::lock_guard lock(h.mutex);
    if (!h.initialized) return;
    h.initialized = false;
    h.shutDown = true;
  }
  h.ui.Stop();
  h.io.Stop();
  h.loads.StopAll();
  std::vector<std::shared_ptr<cefhost::RendererLink>> links;
  std::map<int, CefRefPtr<cefhost::BrowserImpl>> browsers;
  std::vector<std::function<void()>> held;
  CefRefPtr<CefApp> app;
  {
    std::lock_guard lock(h.mutex);
    links.swap(h.links);
    browsers.swap(h.browsers);
    held.swap(h.heldCloses);
    h.holdCloses = false;
    app.swap(h.app);
    for (auto& [id, p] : h.pending) p.done = true;
  }
  h.changed.notify_all();
  // No renderer's reader may wait for a UI thread that is gone.
  for (auto& [id, browser] : browsers) browser->Backlog()->Close();
  for (auto& link : links) {
    link->Close();
    link->Kill();
    link->Join();
    link->DropCallbacks();
  }
  for (auto& [id, browser] : browsers) browser->Detach();
}

void CefEnableHighDPISupport() {}

CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure) {
  return new cefhost::ClosureTask(std::move(closure));
}

// False for a thread other than UI or IO, for a null task, or when the thread refuses the post.
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  auto* thread = cefhost::ThreadFor(threadId);
  if (!thread || !task) return false;
  return thread->Post([task] { task->Execute(); });
}

bool CefPostTask(CefThreadId threadId, base::OnceClosure closure) {
  return CefPostTask(threadId, CefCreateClosureTask(std::move(closure)));
}

// False for every thread other than UI and IO.
bool CefCurrentlyOn(CefThreadId threadId) {
  auto* thread = cefhost::ThreadFor(threadId);
  return thread && thread->IsCurrent();
}
