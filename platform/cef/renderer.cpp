// The renderer: gumbo parses each frame's page, Duktape runs its inline scripts in document order.
#include "renderer.h"

#include <fcntl.h>
#include <gumbo.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "url.h"
#include "v8_duktape.h"
#include "wire.h"

namespace cefhost {
namespace {

// Descriptor numbers on which the renderer reads records from the browser and writes records to
// it; RunRenderer checks that both are open before doing anything else.
constexpr int kFromBrowser = 3;
constexpr int kToBrowser = 4;

// What the browser would refuse is not sent: the page's call just has no effect.
void Send(const Wire& w) {
  const std::string record = Encode(w);
  if (record.size() - 4 <= kMaxRecordToBrowser) WriteAll(kToBrowser, record);
}

class RendererBrowser;

// One frame of the page. Its id holds the browser id in the high 32 bits, and a parent of 0 marks
// the main frame. After shutdown clears browser_, IsValid turns false and SendProcessMessage does
// nothing.
class RendererFrame : public CefFrame {
 public:
  RendererFrame(RendererBrowser* browser, int64_t id, int64_t parent, std::string url, std::string name)
      : browser_(browser), id_(id), parent_(parent), url_(std::move(url)), name_(std::move(name)) {}
  bool IsValid() override { return browser_ != nullptr; }
  bool IsMain() override { return parent_ == 0; }
  CefString GetName() override { return name_; }
  int64_t GetIdentifier() override { return id_; }
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return context_; }
  void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override {
    // Only messages for the browser process leave the renderer; any other target is dropped.
    if (target != PID_BROWSER || !message || !browser_) return;
    Wire w;
    w.kind = Kind::ProcessMessage;
    w.frame = id_;
    w.name = message->GetName().ToString();
    w.args = message->GetArgumentList();
    Send(w);
  }

  RendererBrowser* browser_;
  const int64_t id_;
  const int64_t parent_;
  std::string url_, name_;
  // The page text is kept so that a ReloadFrame can run the same page again in a fresh context.
  std::string html_;
  // Null until Start succeeds. A frame that has a context takes no more FrameContent, and its next
  // Start is a reload.
  CefRefPtr<ContextImpl> context_;
  IMPLEMENT_REFCOUNTING(RendererFrame);
};

class RendererBrowser : public CefBrowser {
 public:
  explicit RendererBrowser(int id) : id_(id) {}
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
  bool IsPopup() override { return false; }
  bool IsLoading() override { return false; }
  bool HasDocument() override { return !frames_.empty(); }
  CefRefPtr<CefFrame> GetMainFrame() override { return frames_.empty() ? nullptr : frames_.front(); }
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override { return Find(identifier); }
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<int64_t>& ids) override {
    ids.clear();
    for (const auto& f : frames_) ids.push_back(f->id_);
  }
  // A linear scan, bounded by the 256 frames that AddChild allows.
  CefRefPtr<RendererFrame> Find(int64_t id) {
    for (const auto& f : frames_)
      if (f->id_ == id) return f;
    return nullptr;
  }

  const int id_;
  std::vector<CefRefPtr<RendererFrame>> frames_;  // main first
  IMPLEMENT_REFCOUNTING(RendererBrowser);
};

CefRefPtr<CefBrowser> RendererFrame::GetBrowser() { return browser_; }

// A pending timer. Timers with the same due time are ordered by seq, the page cancels by id, and
// key is handed back to the context's RunTimer.
struct Timer {
  std::chrono::steady_clock::time_point due;
  uint64_t seq;
  int id;
  CefRefPtr<ContextImpl> context;
  std::string key;
};

// What gumbo found in one page.
struct PageParts {
  std::vector<std::string> scripts;
  std::string title;
  bool haveTitle = false;
  struct Child {
    bool inline_ = false;  // srcdoc
    std::string source;    // srcdoc text or src URL
    std::string name;
  };
  std::vector<Child> children;
};

// Gathers only the node's direct text children, so text inside nested elements is left out.
std::string TextOf(const GumboNode* node) {
  std::string text;
  const GumboVector& kids = node->v.element.children;
  for (unsigned i = 0; i < kids.length; ++i) {
    const auto* k = static_cast<const GumboNode*>(kids.data[i]);
    if (k->type == GUMBO_NODE_TEXT || k->type == GUMBO_NODE_CDATA || k->type == GUMBO_NODE_WHITESPACE)
      text += k->v.text.text;
  }
  return text;
}

// Runs of whitespace become one space, and leading and trailing runs are dropped: "  a \n b  "
// becomes "a b".
std::string CollapseSpaces(const std::string& s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

void Walk(const GumboNode* node, PageParts& parts, int depth) {
  // The depth limit stops recursion on deeply nested markup; any element below depth 512 is
  // ignored.
  if (node->type != GUMBO_NODE_ELEMENT || depth > 512) return;
  const GumboElement& e = node->v.element;
  // Only inline scripts with no type or a JavaScript type are kept. A script with src is skipped
  // and never fetched, and nothing inside a script is walked.
  if (e.tag == GUMBO_TAG_SCRIPT) {
    const GumboAttribute* src = gumbo_get_attribute(&e.attributes, "src");
    const GumboAttribute* type = gumbo_get_attribute(&e.attributes, "type");
    const std::string t = type ? type->value : "";
    if (!src && (t.empty() || t == "text/javascript" || t == "application/javascript"))
      parts.scripts.push_back(TextOf(node));
    return;
  }
  // Only the first title counts; any later ones are passed over.
  if (e.tag == GUMBO_TAG_TITLE && !parts.haveTitle) {
    parts.haveTitle = true;
    parts.title = CollapseSpaces(TextOf(node));
    return;
  }
  // srcdoc takes precedence over src, and the iframe's own content is not walked.
  if (e.tag == GUMBO_TAG_IFRAME) {
    PageParts::Child child;
    const GumboAttribute* srcdoc = gumbo_get_attribute(&e.attributes, "srcdoc");
    const GumboAttribute* src = gumbo_get_attribute(&e.attributes, "src");
    const GumboAttribute* name = gumbo_get_attribute(&e.attributes, "name");
    child.inline_ = srcdoc != nullptr;
    child.source = srcdoc ? srcdoc->value : src ? src->value : "";
    child.name = name ? name->value : "";
    parts.children.push_back(std::move(child));
    return;
  }
  for (unsigned i = 0; i < e.children.length; ++i)
    Walk(static_cast<const GumboNode*>(e.children.data[i]), parts, depth + 1);
}

// When gumbo returns no output, the page yields no scripts, no title and no children.
PageParts Parse(const std::string& html) {
  PageParts parts;
  GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  if (!out) return parts;
  Walk(out->root, parts, 0);
  gumbo_destroy_output(&kGumboDefaultOptions, out);
  return parts;
}

class Renderer {
 public:
  Renderer(CefRefPtr<CefApp> app, int browserId)
      : app_(app), handler_(app ? app->GetRenderProcessHandler() : nullptr), browser_(new RendererBrowser(browserId)) {}

  int Run() {
    if (handler_) {
      handler_->OnWebKitInitialized();
      handler_->OnBrowserCreated(browser_, nullptr);
    }
    WireReader reader(kMaxRecordToRenderer);
    std::vector<Wire> records;
    for (;;) {
      // Due timers run before each wait, so a timer that is overdue never waits through another
      // poll.
      RunDueTimers();
      pollfd p{kFromBrowser, POLLIN, 0};
      const int ready = poll(&p, 1, PollTimeout());
      // An interrupted poll goes around again; any other poll error ends the loop.
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      // A false return from the reader ends the renderer; the records it has already read are
      // still handled.
      if (!reader.ReadFrom(kFromBrowser, records)) break;
      for (auto& w : records) Handle(w);
      records.clear();
    }
    if (handler_) handler_->OnBrowserDestroyed(browser_);
    // Timers are cleared before the contexts are disposed, so no callback can reach a disposed
    // context.
    timers_.clear();
    for (auto& f : browser_->frames_) {
      if (f->context_) f->context_->Dispose();
      f->context_ = nullptr;
      f->browser_ = nullptr;
    }
    browser_->frames_.clear();
    return 0;
  }

 private:
  int PollTimeout() const {
    // With no timers, poll waits for the browser indefinitely.
    if (timers_.empty()) return -1;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(timers_.front().due -
                                                                           std::chrono::steady_clock::now());
    // duration_cast truncates, so one millisecond is added. A timer 2.7 ms away gives 2 + 1 = 3,
    // so poll does not wake just before the timer is due. Long waits are capped at 60 s, after
    // which the timeout is simply computed again.
    return static_cast<int>(std::clamp<long long>(wait.count() + 1, 0, 60000));
  }

  void RunDueTimers() {
    const auto now = std::chrono::steady_clock::now();
    // Only the timers due now: callbacks that set new ones wait for the next turn.
    std::vector<Timer> due;
    while (!timers_.empty() && timers_.front().due <= now) {
      due.push_back(timers_.front());
      timers_.erase(timers_.begin());
    }
    for (auto& t : due) t.context->RunTimer(t.key);
  }

  int Schedule(ContextImpl* context, const std::string& key, double delayMs) {
    // NaN, infinite and negative delays all become 0, and the delay is capped at 2147483647 ms.
    if (!std::isfinite(delayMs) || delayMs < 0) delayMs = 0;
    delayMs = std::min(delayMs, 2147483647.0);
    Timer t{std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(delayMs)),
            ++timerSeq_, ++timerId_, context, key};
    // upper_bound on (due, seq) keeps timers_ sorted, and a timer due at the same moment as others
    // goes after them.
    const auto at = std::upper_bound(timers_.begin(), timers_.end(), t, [](const Timer& a, const Timer& b) {
      return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    timers_.insert(at, std::move(t));
    return timerId_;
  }

  // Removes the first timer with this id and releases its key from the context's stash. An unknown
  // or already-run id does nothing.
  void Cancel(int id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->id == id) {
        it->context->DropStashKey(it->key);
        timers_.erase(it);
        return;
      }
  }

  void Handle(const Wire& w) {
    switch (w.kind) {
      case Kind::Load: LoadMain(w.name, w.text); break;
      case Kind::FrameContent: {
        // Content for a frame that already has a context, or for an unknown frame, is not applied,
        // yet it still counts toward the pending fetches.
        if (auto f = browser_->Find(w.frame)) {
          if (!f->context_) {
            f->url_ = w.name;
            f->html_ = w.text;
            Start(f);
          }
        }
        if (pendingFetches_ > 0 && --pendingFetches_ == 0) MaybeLoadDone();
        break;
      }
      case Kind::ProcessMessage: {
        auto f = browser_->Find(w.frame);
        if (!f || !handler_) break;
        CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(w.name);
        // The browser's arguments are copied into a fresh message for the handler.
        m->GetArgumentList()->entries() = w.args->entries();
        handler_->OnProcessMessageReceived(browser_, f, PID_BROWSER, m);
        break;
      }
      case Kind::RunScript: {
        Wire answer;
        answer.kind = Kind::ScriptResult;
        answer.request = w.request;
        auto f = browser_->Find(w.frame);
        std::string result;
        const bool ok = f && f->context_ && f->context_->Evaluate(w.text, result);
        answer.name = ok ? "ok" : "error";
        // The text stays empty when the frame is missing or has no context; the name is then
        // "error".
        answer.text = f && f->context_ ? result : std::string();  // empty: no such frame
        Send(answer);
        break;
      }
      case Kind::ReloadFrame: {
        // The reload is answered with a ScriptResult: "ok" when the frame exists, and the scripts
        // run again before the answer goes out.
        Wire answer;
        answer.kind = Kind::ScriptResult;
        answer.request = w.request;
        auto f = browser_->Find(w.frame);
        answer.name = f ? "ok" : "error";
        if (f) Start(f);
        Send(answer);
        break;
      }
      default: break;
    }
  }

  void LoadMain(const std::string& url, const std::string& html) {
    // The main frame's low half is always 1; browser 7 gives 0x700000001. frameSeq_ starts at 1,
    // so child frames get 2, 3 and so on and never collide with it.
    const int64_t mainId = (static_cast<int64_t>(browser_->id_) << 32) | 1;
    auto main = browser_->Find(mainId);
    if (!main) {
      main = new RendererFrame(browser_.get(), mainId, 0, url, "");
      browser_->frames_.insert(browser_->frames_.begin(), main);
    }
    main->url_ = url;
    main->html_ = html;
    // LoadDone must not be sent before the Title record, so it stays blocked until the title has
    // gone out.
    mainStarted_ = false;
    Announce(main);
    Start(main);
    Wire title;
    title.kind = Kind::Title;
    title.text = title_;
    Send(title);
    mainStarted_ = true;
    // LoadDone goes out now unless child fetches started by the main page are still pending;
    // otherwise the last FrameContent sends it.
    MaybeLoadDone();
  }

  void Announce(const CefRefPtr<RendererFrame>& f) {
    Wire w;
    w.kind = Kind::FrameCreated;
    w.frame = f->id_;
    // The request field carries the parent's id, which is 0 for the main frame.
    w.request = f->parent_;
    w.name = f->url_;
    w.text = f->name_;
    Send(w);
  }

  // A new script context for the frame: the old one is released, the page's scripts run again.
  void Start(const CefRefPtr<RendererFrame>& f) {
    const bool reload = f->context_ != nullptr;
    // The handler hears of the release and the old context's timers are dropped before the context
    // is disposed, so no queued timer runs against a disposed context.
    if (reload) {
      if (handler_) handler_->OnContextReleased(browser_, f, f->context_);
      const ContextImpl* old = f->context_.get();
      std::erase_if(timers_, [old](const Timer& t) { return t.context.get() == old; });
      f->context_->Dispose();
      f->context_ = nullptr;
    }
    CefRefPtr<ContextImpl> context = new ContextImpl(
        browser_, f, [this](ContextImpl* c, const std::string& key, double ms) { return Schedule(c, key, ms); },
        [this](int id) { Cancel(id); });
    // When the engine has no heap, the frame is left with no context; a reload then leaves the
    // frame without one.
    if (!context->heap()) return;
    f->context_ = context;
    const PageParts parts = Parse(f->html_);
    // The title comes only from the main frame's first start, cut to kMaxTitleChars characters.
    if (f->IsMain() && !reload) title_ = CutToCharacters(parts.title, kMaxTitleChars);
    if (handler_) {
      ScopedContext scope(context.get());
      handler_->OnContextCreated(browser_, f, context);
    }
    for (const auto& script : parts.scripts) {
      // Scripts run in document order, stopping early once the context is no longer valid.
      if (!context->IsValid()) break;
      std::string ignored;
      context->Evaluate(script, ignored);
    }
    if (reload) return;  // the frame's children stay as they are
    for (const auto& child : parts.children) AddChild(f, child);
  }

  void AddChild(const CefRefPtr<RendererFrame>& parent, const PageParts::Child& child) {
    // At most 256 frames per browser; iframes beyond that are neither created nor announced.
    if (browser_->frames_.size() >= 256) return;
    const int64_t id = (static_cast<int64_t>(browser_->id_) << 32) | ++frameSeq_;
    std::string url = "about:srcdoc";
    if (!child.inline_) {
      const auto base = ParseUrl(parent->url_);
      // A relative src resolves against the parent's URL, so "f.html" under ".../x/p.html" gives
      // ".../x/f.html". When the parent's URL does not parse, the source must stand on its own.
      // Anything that is not http(s) becomes about:blank.
      const auto resolved = base ? ResolveUrl(*base, child.source) : ParseUrl(child.source);
      url = resolved ? resolved->Spec() : "about:blank";
    }
    CefRefPtr<RendererFrame> f = new RendererFrame(browser_.get(), id, parent->id_, url, child.name);
    browser_->frames_.push_back(f);
    Announce(f);
    // srcdoc and blank frames start at once; every other frame waits for a FetchFrame answer.
    if (child.inline_ || url == "about:blank") {
      f->html_ = child.inline_ ? child.source : std::string();
      Start(f);
      return;
    }
    ++pendingFetches_;
    Wire fetch;
    fetch.kind = Kind::FetchFrame;
    fetch.frame = id;
    fetch.name = url;
    Send(fetch);
  }

  void MaybeLoadDone() {
    // Sent at most once per renderer: only after the main frame has started and once no fetch is
    // pending.
    if (!mainStarted_ || pendingFetches_ > 0 || loadDoneSent_) return;
    loadDoneSent_ = true;
    Wire w;
    w.kind = Kind::LoadDone;
    Send(w);
  }

  CefRefPtr<CefApp> app_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  CefRefPtr<RendererBrowser> browser_;
  // Sorted by due time, then by seq, so the front entry is always the next timer to run.
  std::vector<Timer> timers_;  // by due time, then by order set
  uint64_t timerSeq_ = 0;
  int timerId_ = 0;
  int64_t frameSeq_ = 1;
  // The number of FetchFrame requests still waiting for FrameContent.
  int pendingFetches_ = 0;
  bool mainStarted_ = false;
  bool loadDoneSent_ = false;
  std::string title_;
};

}  // namespace

int RunRenderer(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> line) {
  // Without the browser's pipes there is nothing to render for.
  if (fcntl(kFromBrowser, F_GETFD) < 0 || fcntl(kToBrowser, F_GETFD) < 0) return 1;
  // A renderer ends with the browser process, even while a page keeps it busy; one whose browser
  // is already gone (its end of the pipe closed before this point) ends at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  pollfd browser{kFromBrowser, POLLIN, 0};
  if (poll(&browser, 1, 0) == 1 && (browser.revents & (POLLHUP | POLLERR))) return 1;
  // The pipes are marked close-on-exec so they do not pass into any program this process starts.
  fcntl(kFromBrowser, F_SETFD, FD_CLOEXEC);
  fcntl(kToBrowser, F_SETFD, FD_CLOEXEC);
  // Writing to a browser that has closed its end returns an error instead of killing the renderer.
  signal(SIGPIPE, SIG_IGN);
  const std::string id = line->GetSwitchValue("renderer-client-id").ToString();
  char* end = nullptr;
  const long browserId = std::strtol(id.c_str(), &end, 10);
  // The id must be all digits after any leading sign or space and must fit in 1..2147483647, so
  // "12x" and "0" are both refused.
  if (id.empty() || *end != '\0' || browserId <= 0 || browserId > 0x7fffffff) return 1;
  Renderer renderer(app, static_cast<int>(browserId));
  return renderer.Run();
}

}  // namespace cefhost

int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp> application, void*) {
  CefRefPtr<CefCommandLine> line = CefCommandLine::GetGlobalCommandLine();
  const CefString type = line->GetSwitchValue("type");
  // No type switch: the caller is the browser process itself and carries on.
  if (type.empty()) return -1;
  if (application) application->OnBeforeCommandLineProcessing(type, line);
  // Only renderers have work in this stand-in; other kinds of sub-process end at once.
  if (type.ToString() != "renderer") return 0;
  return cefhost::RunRenderer(application, line);
}
