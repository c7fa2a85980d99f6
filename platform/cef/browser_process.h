#pragma once
// The browser process: framework state, browsers and their frames, as the UI thread sees them.
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "cef_app.h"
#include "browser_window.h"
#include "cef_task.h"
#include "cefhost_control.h"
#include "page_loads.h"
#include "renderer_link.h"
#include "task_thread.h"

namespace cefhost {

class BrowserImpl;

// What a browser's renderer has handed on to the UI thread and the UI thread has not yet handled:
// bounded by count and bytes; beyond, the renderer's pipe waits, and with it the renderer.
class UiBacklog {
 public:
  // The renderer's reader: waits while the backlog is full; false once closed (then dropped).
  bool Enter(size_t bytes);
  void Leave(size_t bytes);
  // The browser ended: nothing more is taken, nobody waits.
  void Close();
  size_t Count() const;
  size_t Bytes() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable room_;
  size_t count_ = 0, bytes_ = 0;
  bool closed_ = false;
};

// A frame as the browser process knows it: what its renderer reported.
class FrameProxy : public CefFrame {
 public:
  FrameProxy(int browserId, int64_t id, bool isMain, std::string url, std::string name)
      : browserId_(browserId), id_(id), isMain_(isMain), url_(std::move(url)), name_(std::move(name)) {}
  bool IsValid() override;
  bool IsMain() override { return isMain_; }
  CefString GetName() override;
  int64_t GetIdentifier() override { return id_; }
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;
  void SetUrl(const std::string& url);
  // The first call only: a frame's document is fetched once.
  bool TakeFetch();

 private:
  const int browserId_;
  const int64_t id_;
  const bool isMain_;
  std::mutex mutex_;
  std::string url_, name_;
  bool fetched_ = false;
  IMPLEMENT_REFCOUNTING(FrameProxy);
};

class BrowserImpl : public CefBrowser, public CefBrowserHost {
 public:
  BrowserImpl(int id, CefRefPtr<CefClient> client, std::string url, const CefWindowInfo& info,
              bool popup = false);

  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
  bool IsPopup() override { return popup_; }
  bool IsLoading() override;
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override { return main_; }
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<int64_t>& identifiers) override;

  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  // Asks for the close and returns; the browser ends later, on the UI thread (see RequestClose).
  void CloseBrowser(bool force_close) override;
  CefWindowHandle GetWindowHandle() override;
  CefRefPtr<CefClient> GetClient() override;

  // UI thread.
  void Open();
  // The close as the framework runs it: DoClose, then (unless the client closes the window
  // itself) WM_CLOSE to the top-level window, whose destruction ends the browser; a browser
  // without a window ends at once.
  void RequestClose(bool force);
  // The window is being destroyed, by the close or with a parent or owner: the browser ends.
  void OnWindowDestroyed();
  std::shared_ptr<RendererLink> Link();
  int Loads();
  // OnAfterCreated has run; a closing browser stays listed until it has let go of its client.
  bool Created();
  // At shutdown: lets go of the client and the renderer link (they may refer back to this).
  void Detach();
  const std::shared_ptr<UiBacklog>& Backlog() const { return backlog_; }
  static int64_t MainFrameId(int browserId) { return (static_cast<int64_t>(browserId) << 32) | 1; }

 private:
  enum class State { Asked, Open, Closed };
  void OnRendererMessage(Wire w);
  void OnRendererGone();
  void OnFetched(const FetchResult& result);
  // Loads `url` on a thread of its own; `onUi` gets the result on the UI thread.
  void Load(std::string url, std::function<void(FetchResult)> onUi);
  void FinishLoad(int status, bool failed);
  // OnBeforeClose, the client let go, out of the list.
  void Finish();
  // Creation failed on the UI thread: no OnAfterCreated, the client let go.
  void Abandon();
  // The client let go, then out of the list.
  void LeaveList();
  CefRefPtr<CefLifeSpanHandler> LifeSpan();
  CefRefPtr<CefLoadHandler> LoadHandler();
  void ReportTermination(cef_termination_status_t status);

  const int id_;
  const bool popup_;
  const std::string url_;
  const CefWindowInfo info_;
  const CefRefPtr<FrameProxy> main_;
  std::mutex mutex_;
  CefRefPtr<CefClient> client_;
  CefWindowHandle window_ = nullptr;
  std::shared_ptr<RendererLink> link_;
  std::vector<CefRefPtr<FrameProxy>> frames_;  // main first, then in creation order
  std::unordered_map<int64_t, CefRefPtr<FrameProxy>> frameById_;
  size_t frameTextBytes_ = 0;  // urls and names the frames' renderer gave
  const std::shared_ptr<UiBacklog> backlog_ = std::make_shared<UiBacklog>();
  State state_ = State::Asked;
  bool closeAsked_ = false;  // DoClose has been called
  bool loading_ = false;
  bool hasDocument_ = false;
  int loads_ = 0;
  int status_ = 0;
  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

struct PendingRequest {
  int browser = 0;
  bool done = false;
  bool ok = false;
  std::string text;
};

// Everything of the framework in this process; made once and kept for the life of the process.
struct Host {
  std::mutex mutex;
  std::condition_variable changed;  // loads, closes, renderer ends, request answers
  bool initialized = false;
  bool shutDown = false;  // the framework cannot start again in this process
  bool failInitialize = false;
  bool noCookieManager = false;
  int refuseCreations = 0;
  bool holdCloses = false;
  // What a held close does once let go: a close asked for, or the end of a browser whose window went.
  std::vector<std::function<void()>> heldCloses;
  bool haveSettings = false;
  std::string settingsText;
  std::string commandLineText;
  std::string subprocessPath;
  CefRefPtr<CefApp> app;
  TaskThread ui, io;
  PageLoads loads;
  int nextBrowserId = 1;
  std::map<int, CefRefPtr<BrowserImpl>> browsers;  // asked for and not yet closed
  std::vector<std::shared_ptr<RendererLink>> links;  // renderers not yet ended and joined
  int64_t nextRequest = 1;
  std::map<int64_t, PendingRequest> pending;
};

Host& TheHost();
CefRefPtr<BrowserImpl> FindBrowser(int id);
// Registers a browser and posts its opening to the UI thread; false when refused.
bool OpenBrowser(CefRefPtr<CefClient> client, const std::string& url, const CefWindowInfo& info, bool popup);
// Sends a request to the browser's renderer and waits for its answer (ScriptResult).
bool Request(int browser, Wire wire, int timeoutMs, std::string& text);

}  // namespace cefhost
