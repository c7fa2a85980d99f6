// The 3ds Max main thread's message loop, run on the caller's thread for a while.
#include <chrono>
#include <mutex>

#include "main_window.h"
#include "maxhost_control.h"
#include "winhost_control.h"

namespace {

struct LoopState {
  std::mutex mutex;
  bool running = false;
  bool quitPending = false;  // a quit asked for while no loop ran
  DWORD thread = 0;
};

LoopState& Loop() {
  static LoopState* loop = new LoopState;
  return *loop;
}

// As 3ds Max does: messages of its registered modeless dialogs go through
// IsDialogMessageW, the rest are translated and dispatched.
void Handle(MSG& msg) {
  for (HWND dialog : maxhost::RegisteredDialogs())
    if (IsDialogMessageW(dialog, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

MAXHOST_C_API int MaxHost_RunMainLoop(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
  const unsigned int handledBefore = WinHost_MessagesHandled();  // also makes this thread's queue
  LoopState& loop = Loop();
  {
    std::lock_guard lock(loop.mutex);
    if (loop.running) return -1;
    if (loop.quitPending) {
      loop.quitPending = false;
      return 0;
    }
    loop.running = true;
    loop.thread = GetCurrentThreadId();
  }
  int dispatched = 0;
  bool quit = false;
  while (!quit) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      ++dispatched;
      Handle(msg);
    }
    const auto now = Clock::now();
    if (quit || now >= deadline) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
  {
    std::lock_guard lock(loop.mutex);
    loop.running = false;
  }
  // Quits that came after the time ran out, or twice, were meant for this run.
  MSG stale;
  while (PeekMessageW(&stale, reinterpret_cast<HWND>(-1), WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  return dispatched + static_cast<int>(WinHost_MessagesHandled() - handledBefore);
}

MAXHOST_C_API void MaxHost_QuitMainLoop(void) {
  LoopState& loop = Loop();
  std::lock_guard lock(loop.mutex);
  if (loop.running) PostThreadMessageW(loop.thread, WM_QUIT, 0, 0);
  else loop.quitPending = true;
}
