// Per-thread message queues: sent, posted and thread messages, waiting and pumping.
#include <atomic>
#include <chrono>
#include <unordered_map>

#include "window_state.h"
#include "winhost_control.h"

namespace winhost {
namespace {

// Queues of live threads by thread id, read by PostThreadMessageW through QueueOfThreadLocked.
struct Threads {
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> byId;
};
Threads& AllThreads() {
  static Threads* threads = new Threads;  // never destroyed: threads may end after exit begins
  return *threads;
}

// Runs at thread exit under the state lock. Clearing `alive` makes PostTo, SendWork and QueueInput
// refuse this queue from now on. Every sender still waiting is released with `done` set, so its
// SendWork returns without the work having run. Posted messages and input actions are dropped, and
// the thread's windows are removed.
void EndThread(const std::shared_ptr<ThreadQueue>& queue) {
  StateLock lock(StateMutex());
  queue->alive = false;
  AllThreads().byId.erase(queue->threadId);
  for (auto& item : queue->sent) {
    item->done = true;
    item->sender->wake.notify_all();
  }
  queue->sent.clear();
  queue->posted.clear();
  queue->input.clear();
  RemoveWindowsOfThreadLocked(queue);
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) EndThread(queue);
  }
};
// Each thread's queue is held here once CurrentQueue creates it; the holder's destructor at thread
// exit calls EndThread.
thread_local QueueHolder tlsQueue;

// Steady-clock milliseconds truncated to 32 bits, so the value wraps; it only stamps MSG.time.
DWORD Now() {
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The filter rules of PeekMessage: WM_QUIT always passes. An hwnd of -1 selects only thread
// messages (null hwnd), any other non-null hwnd selects only that window, and null selects all. A
// 0,0 range means every message; otherwise the range is inclusive.
bool Matches(const MSG& msg, HWND hwnd, UINT low, UINT high) {
  if (msg.message == WM_QUIT) return true;
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    if (msg.hwnd) return false;
  } else if (hwnd && msg.hwnd != hwnd) {
    return false;
  }
  return (low == 0 && high == 0) || (msg.message >= low && msg.message <= high);
}

// Wait predicate: true when PeekOnce would find something to act on. Pending sent messages and
// quit always count, input actions only for an unfiltered wait (PeekOnce runs them only then), and
// otherwise any matching posted message.
bool HasMatchLocked(const ThreadQueue& queue, HWND hwnd, UINT low, UINT high) {
  if (!queue.sent.empty() || queue.quit) return true;
  if (!hwnd && low == 0 && high == 0 && !queue.input.empty()) return true;
  for (const MSG& msg : queue.posted)
    if (Matches(msg, hwnd, low, high)) return true;
  return false;
}

// Handles every message other threads have sent to this one.
void HandleSent(const std::shared_ptr<ThreadQueue>& me) {
  // Items are taken one at a time under the lock and run unlocked, so a work may itself send, post
  // or lock the state.
  for (;;) {
    std::shared_ptr<SentItem> item;
    {
      StateLock lock(StateMutex());
      if (me->sent.empty()) return;
      item = std::move(me->sent.front());
      me->sent.pop_front();
    }
    LRESULT result = 0;
    // The reply is written in a destructor, so the sender gets `done` and a wake-up even when the
    // work throws; `handled` counts each item.
    struct Reply {
      const std::shared_ptr<ThreadQueue>& me;
      SentItem& item;
      LRESULT& result;
      ~Reply() {
        StateLock lock(StateMutex());
        item.result = result;
        item.done = true;
        ++me->handled;
        item.sender->wake.notify_all();
      }
    } reply{me, *item, result};
    result = item->work();
  }
}

// One step of PeekMessageW: true with `msg` filled when a posted message (or
// WM_QUIT) is there; user actions are carried out on the way.
bool PeekOnce(const std::shared_ptr<ThreadQueue>& me, MSG* msg, HWND hwnd, UINT low, UINT high,
              bool remove) {
  // Each pass handles sent messages first, then takes the oldest matching posted message. Failing
  // that, it runs one input action (only when removing without a filter), then reports WM_QUIT. It
  // loops after an input action, since the action may post or send, and returns false once nothing
  // is left.
  for (;;) {
    HandleSent(me);
    std::function<void()> action;
    {
      StateLock lock(StateMutex());
      for (auto it = me->posted.begin(); it != me->posted.end(); ++it) {
        if (!Matches(*it, hwnd, low, high)) continue;
        *msg = *it;
        // Without removal the message stays in place, so the next peek sees it again.
        if (remove) me->posted.erase(it);
        return true;
      }
      if (remove && !hwnd && low == 0 && high == 0 && !me->input.empty()) {
        action = std::move(me->input.front());
        me->input.pop_front();
        ++me->handled;
      } else if (me->quit) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(me->quitCode), 0, Now(), {0, 0}};
        if (remove) me->quit = false;
        return true;
      } else if (me->sent.empty()) {
        return false;
      }
    }
    if (action) action();
  }
}

// The caller holds the state lock; a queue whose thread has ended refuses the message.
bool PostTo(const std::shared_ptr<ThreadQueue>& queue, const MSG& msg) {
  if (!queue->alive) return false;
  queue->posted.push_back(msg);
  queue->wake.notify_all();
  return true;
}

}  // namespace

// Creates and registers the calling thread's queue on first use.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!tlsQueue.queue) {
    auto queue = std::make_shared<ThreadQueue>();
    queue->threadId = GetCurrentThreadId();
    StateLock lock(StateMutex());
    AllThreads().byId[queue->threadId] = queue;
    tlsQueue.queue = std::move(queue);
  }
  return tlsQueue.queue;
}

// The caller must hold the state lock. The result is null for a thread that never created a queue
// or has ended.
std::shared_ptr<ThreadQueue> QueueOfThreadLocked(DWORD threadId) {
  auto it = AllThreads().byId.find(threadId);
  return it == AllThreads().byId.end() ? nullptr : it->second;
}

// The procedure is looked up under the lock but called without it, so it may call back into these
// functions. An unknown window gives 0.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    StateLock lock(StateMutex());
    if (auto window = FindWindowLocked(hwnd)) proc = window->proc;
  }
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Runs `work` on the window's thread and returns its result. For the calling thread's own window
// it is a direct call. Otherwise it queues an item and blocks until the item is done. An unknown
// window or an ended thread gives 0 without running the work.
LRESULT SendWork(HWND hwnd, std::function<LRESULT()> work) {
  const auto me = CurrentQueue();
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  if (!window) return 0;
  const auto target = window->thread;
  if (target == me) {
    lock.unlock();
    return work();
  }
  if (!target->alive) return 0;
  auto item = std::make_shared<SentItem>();
  item->hwnd = hwnd;
  item->work = std::move(work);
  item->sender = me;
  target->sent.push_back(item);
  target->wake.notify_all();
  // While waiting, handle what others send to us: two threads sending to
  // each other must not wait for ever.
  while (!item->done) {
    // The lock is dropped while handling our own sent items, since HandleSent locks for itself and
    // the works may lock too.
    if (!me->sent.empty()) {
      lock.unlock();
      HandleSent(me);
      lock.lock();
      continue;
    }
    // Woken by the target's reply, by EndThread releasing the item, or by a new item sent to this
    // thread.
    me->wake.wait(lock);
  }
  return item->result;
}

// The action runs on the window's thread inside PeekOnce, once a removing, unfiltered peek reaches
// it. It returns false for an unknown window or an ended thread.
bool QueueInput(HWND hwnd, std::function<void()> action) {
  StateLock lock(StateMutex());
  auto window = FindWindowLocked(hwnd);
  if (!window || !window->thread->alive) return false;
  window->thread->input.push_back(std::move(action));
  window->thread->wake.notify_all();
  return true;
}

}  // namespace winhost

using namespace winhost;

WINHOST_API LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendWork(hwnd, [=] { return CallProc(hwnd, message, wParam, lParam); });
}

WINHOST_API BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null hwnd posts a thread message to the calling thread.
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
  StateLock lock(StateMutex());
  auto window = FindWindowLocked(hwnd);
  if (!window || !PostTo(window->thread, MSG{hwnd, message, wParam, lParam, Now(), {0, 0}})) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

WINHOST_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  // A thread posting to itself gets its queue first, so its first post is not refused for lack of
  // one.
  if (threadId == GetCurrentThreadId()) CurrentQueue();
  StateLock lock(StateMutex());
  auto queue = QueueOfThreadLocked(threadId);
  if (!queue || !PostTo(queue, MSG{nullptr, message, wParam, lParam, Now(), {0, 0}})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

WINHOST_API void PostQuitMessage(int exitCode) {
  const auto me = CurrentQueue();
  StateLock lock(StateMutex());
  me->quit = true;
  me->quitCode = exitCode;
  me->wake.notify_all();
}

// Returns -1 for a null msg or an hwnd filter naming no window (-1 is the thread-message filter).
// Otherwise it blocks until a message is removed, returning FALSE only for WM_QUIT.
WINHOST_API BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  const auto me = CurrentQueue();
  for (;;) {
    if (PeekOnce(me, msg, hwnd, filterMin, filterMax, true)) return msg->message != WM_QUIT;
    StateLock lock(StateMutex());
    // The lock is free between the failed peek and this wait, but the predicate rechecks the queue
    // first, so a message posted in between is not missed.
    me->wake.wait(lock, [&] { return HasMatchLocked(*me, hwnd, filterMin, filterMax); });
  }
}

WINHOST_API BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  return PeekOnce(CurrentQueue(), msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0);
}

WINHOST_API BOOL TranslateMessage(const MSG* msg) {
  // No keyboard here, so no characters to make; key messages still count.
  if (!msg) return FALSE;
  return msg->message == WM_KEYDOWN || msg->message == WM_KEYUP ||
         msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP;
}

// Only windows of the calling thread get a call; thread messages, unknown windows and other
// threads' windows give 0.
WINHOST_API LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  {
    StateLock lock(StateMutex());
    auto window = FindWindowLocked(msg->hwnd);
    if (!window || window->thread->threadId != GetCurrentThreadId()) return 0;
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Only a wait for messages alone is supported: any handle count fails, and the wake mask is
// ignored. It waits as an unfiltered GetMessageW would.
WINHOST_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds,
                                            DWORD) {
  if (count != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  const auto me = CurrentQueue();
  StateLock lock(StateMutex());
  const auto ready = [&] { return HasMatchLocked(*me, nullptr, 0, 0); };
  if (milliseconds == INFINITE) {
    me->wake.wait(lock, ready);
    return WAIT_OBJECT_0;
  }
  return me->wake.wait_for(lock, std::chrono::milliseconds(milliseconds), ready) ? WAIT_OBJECT_0
                                                                                 : WAIT_TIMEOUT;
}

// Per calling thread: the sent items it handled plus the input actions it ran.
WINHOST_C_API unsigned int WinHost_MessagesHandled(void) {
  const auto me = CurrentQueue();
  StateLock lock(StateMutex());
  return me->handled;
}
