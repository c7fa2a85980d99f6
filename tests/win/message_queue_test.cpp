// Message queues of the Win32 stand-in across threads: sends that wait for
// the owner, posts, filters, and what happens when windows or threads go away.
// Threads hand over explicitly (thread messages, promises), never by timing.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "winapi.h"
#include "window_recorder.h"
#include "winhost_control.h"

namespace {

using testsupport::MessageLog;

// kAsk shows as 0x8001 in the logs, WM_APP being 0x8000; kDone is only ever posted as a thread
// message, to end PumpUntil.
constexpr UINT kAsk = WM_APP + 1;
constexpr UINT kDone = WM_APP + 2;

// With WS_CHILD the parent argument is a parent, with WS_POPUP it names an owner; the window
// belongs to the calling thread.
HWND MakeWindow(HWND parent = nullptr, DWORD style = WS_OVERLAPPEDWINDOW) {
  return CreateWindowExW(0, MessageLog::kClass, L"w", style, 0, 0, 100, 100, parent, nullptr,
                         nullptr, nullptr);
}

// Pumps this thread's queue until the thread message `until` arrives.
void PumpUntil(UINT until) {
  // GetMessageW also handles sends from other threads while it waits, which is how the
  // cross-thread sends below get answered; a quit or an error ends the pump as well.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Only the windowless message ends it; a window message with the same number is dispatched
    // like any other.
    if (!msg.hwnd && msg.message == until) return;
    DispatchMessageW(&msg);
  }
}

// TearDown compares the window count with the one taken at SetUp, so every window a test makes, on
// any thread, must be gone by its end, destroyed or taken along with its thread.
class Queues : public ::testing::Test {
 protected:
  void SetUp() override {
    baseline_ = WinHost_WindowCount();
    MSG msg;  // nothing left over from an earlier test
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override { EXPECT_EQ(WinHost_WindowCount(), baseline_); }
  MessageLog log_;

 private:
  int baseline_ = 0;
};

TEST_F(Queues, SendFromAnotherThreadRunsOnTheOwnerAndWaitsForItsAnswer) {
  const HWND hwnd = MakeWindow();
  const DWORD owner = GetCurrentThreadId();
  log_.hook = [](HWND, UINT message, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
    // Marking kAsk handled makes the log return the hook's value, 21 doubled to 42, instead of its
    // default.
    handled = message == kAsk;
    return static_cast<LRESULT>(wParam * 2);
  };
  LRESULT answer = 0;
  std::thread sender([&] {
    answer = SendMessageW(hwnd, kAsk, 21, 0);
    // Posted only after the send returned, so PumpUntil cannot end before the answer is in.
    PostThreadMessageW(owner, kDone, 0, 0);
  });
  PumpUntil(kDone);
  sender.join();
  EXPECT_EQ(answer, 42);
  auto entries = log_.Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().message, kAsk);
  // The last entry's thread shows the handler ran on the owner, not on the sender.
  EXPECT_EQ(entries.back().thread, owner);
  DestroyWindow(hwnd);
}

TEST_F(Queues, SendToOwnWindowNeedsNoPump) {
  const HWND hwnd = MakeWindow();
  log_.Clear();
  SendMessageW(hwnd, kAsk, 0, 0);
  EXPECT_EQ(log_.Names(hwnd), "0x8001");
  SetLastError(0);
  // 0x42 is no window: the send returns 0 and sets the error.
  EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x42), kAsk, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(hwnd);
}

// The owner, handling a send, sends back to a window of the waiting sender:
// the sender handles it while it waits, so neither waits for ever.
TEST_F(Queues, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  const HWND mine = MakeWindow();
  const DWORD owner = GetCurrentThreadId();
  std::promise<HWND> theirs;
  // Shared so the hook can read it; the sender sets it before sending, so get() never blocks the
  // owner thread.
  std::shared_future<HWND> other = theirs.get_future().share();
  log_.hook = [other](HWND, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (message != kAsk) return 0;
    handled = true;
    // The hook leaves kAsk+10 unhandled, so the sender's window answers 0 and the owner replies 0
    // + 1 = 1.
    return SendMessageW(other.get(), kAsk + 10, 0, 0) + 1;
  };
  LRESULT answer = 0;
  DWORD answeredOn = 0;
  std::thread sender([&] {
    const HWND window = MakeWindow();
    theirs.set_value(window);
    answer = SendMessageW(mine, kAsk, 0, 0);
    for (auto& e : log_.Entries())
      if (e.message == kAsk + 10) answeredOn = e.thread;
    DestroyWindow(window);
    PostThreadMessageW(owner, kDone, 0, 0);
  });
  PumpUntil(kDone);
  sender.join();
  EXPECT_EQ(answer, 1);
  EXPECT_NE(answeredOn, 0u);
  // The reply-send ran on the sender's thread, inside its own waiting SendMessageW.
  EXPECT_NE(answeredOn, owner);
  DestroyWindow(mine);
}

TEST_F(Queues, SenderIsReleasedWhenTheWindowIsDestroyedUnhandled) {
  const HWND hwnd = MakeWindow();
  std::promise<LRESULT> answer;
  std::thread sender([&] { answer.set_value(SendMessageW(hwnd, kAsk, 0, 0)); });
  // Wait until the send is queued, then destroy without pumping it.
  ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  DestroyWindow(hwnd);
  // The destroyed window never handled the send, and the sender gets 0 instead of waiting for
  // ever.
  EXPECT_EQ(answer.get_future().get(), 0);
  sender.join();
  EXPECT_EQ(log_.Names(hwnd).find("0x8001"), std::string::npos);
}

TEST_F(Queues, SenderIsReleasedWhenTheOwningThreadEnds) {
  std::promise<HWND> made;
  std::promise<void> queued;
  std::thread owner([&] {
    made.set_value(MakeWindow());
    // Leave without pumping once the send is there.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  });
  const HWND hwnd = made.get_future().get();
  // Returns 0 once the owner thread ends, without the owner having handled the send.
  EXPECT_EQ(SendMessageW(hwnd, kAsk, 0, 0), 0);
  owner.join();
  EXPECT_FALSE(IsWindow(hwnd));
  // The window went with its thread, so posting to it fails.
  EXPECT_FALSE(PostMessageW(hwnd, kAsk, 0, 0));
}

TEST_F(Queues, WindowsOfAnEndedThreadGoWithTheirChildren) {
  HWND parent = nullptr;
  std::thread owner([&] { parent = MakeWindow(); });
  owner.join();
  // A thread that ends without destroying its window takes the window with it.
  EXPECT_FALSE(IsWindow(parent));

  std::promise<HWND> made;
  std::promise<void> finish;
  std::thread other([&] {
    made.set_value(MakeWindow());
    finish.get_future().wait();
  });
  parent = made.get_future().get();
  // The child belongs to this thread although its parent belongs to the other one.
  const HWND child = MakeWindow(parent, WS_CHILD);
  const HWND owned = MakeWindow(child, WS_POPUP);
  // A popup's owner is the top-level window above the one given, so passing the child makes the
  // parent the owner.
  EXPECT_EQ(GetWindow(owned, GW_OWNER), parent);
  finish.set_value();
  other.join();
  // When the other thread ends, its parent takes this thread's child along; the owned popup
  // survives with no owner and must be destroyed here for TearDown's count.
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(owned));
  EXPECT_EQ(GetWindow(owned, GW_OWNER), nullptr);
  DestroyWindow(owned);
}

TEST_F(Queues, OnlyTheOwnerDestroysAndDispatches) {
  const HWND hwnd = MakeWindow();
  std::thread other([&] {
    EXPECT_FALSE(DestroyWindow(hwnd));
    // Destroying another thread's window is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    MSG msg{hwnd, kAsk, 0, 0, 0, {0, 0}};
    // Dispatching to another thread's window does nothing and returns 0; the log check below
    // confirms the hook never saw kAsk.
    EXPECT_EQ(DispatchMessageW(&msg), 0);
  });
  other.join();
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(log_.Names(hwnd).find("0x8001"), std::string::npos);
  DestroyWindow(hwnd);
}

// The login case: the browser thread's child window sits in the main
// thread's dialog; while the browser thread waits in a send, the dialog
// destroys itself, and the child is destroyed by its own thread.
TEST_F(Queues, ParentDestroyedDuringASendTakesTheOtherThreadsChildAlong) {
  const HWND parent = MakeWindow();
  const DWORD main = GetCurrentThreadId();
  log_.hook = [parent](HWND hwnd, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (hwnd != parent || message != kAsk) return 0;
    handled = true;
    DestroyWindow(parent);
    // The reply of 5 still reaches the browser thread although the window is gone by then.
    return 5;
  };
  HWND child = nullptr;
  LRESULT answer = 0;
  DWORD childThread = 0;
  std::thread browser([&] {
    child = MakeWindow(parent, WS_CHILD | WS_VISIBLE);
    childThread = GetCurrentThreadId();
    answer = SendMessageW(parent, kAsk, 0, 0);
    PostThreadMessageW(main, kDone, 0, 0);
  });
  PumpUntil(kDone);
  browser.join();
  EXPECT_EQ(answer, 5);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  std::vector<std::string> childDestroy;
  for (auto& e : log_.Entries())
    if (e.hwnd == child && (e.message == WM_DESTROY || e.message == WM_NCDESTROY))
      childDestroy.push_back(e.thread == childThread ? "own thread" : "other thread");
  // Exactly two destroy messages reached the child, and both ran on the browser thread that owns
  // it.
  EXPECT_EQ(childDestroy, (std::vector<std::string>{"own thread", "own thread"}));
}

TEST_F(Queues, PostedMessagesComeInOrderThroughTheirFilters) {
  const HWND a = MakeWindow(), b = MakeWindow();
  struct Case {
    const char* what;
    HWND hwnd;
    UINT low, high;
    std::vector<UINT> expected;  // messages taken, in order, until none is left
  } cases[] = {
      {"everything", nullptr, 0, 0, {kAsk, kAsk + 1, kAsk + 2, kAsk + 3}},
      {"window a", a, 0, 0, {kAsk, kAsk + 2}},
      {"thread messages", reinterpret_cast<HWND>(-1), 0, 0, {kAsk + 3}},
      {"a range", nullptr, kAsk + 1, kAsk + 2, {kAsk + 1, kAsk + 2}},
  };
  for (const Case& c : cases) {
    PostMessageW(a, kAsk, 0, 0);
    PostMessageW(b, kAsk + 1, 0, 0);
    PostMessageW(a, kAsk + 2, 0, 0);
    PostMessageW(nullptr, kAsk + 3, 0, 0);
    std::vector<UINT> taken;
    MSG msg;
    // PM_NOREMOVE shows the first match without taking it, so the loop below still takes it first.
    ASSERT_TRUE(PeekMessageW(&msg, c.hwnd, c.low, c.high, PM_NOREMOVE)) << c.what;
    EXPECT_EQ(msg.message, c.expected.front()) << c.what;
    while (PeekMessageW(&msg, c.hwnd, c.low, c.high, PM_REMOVE)) taken.push_back(msg.message);
    EXPECT_EQ(taken, c.expected) << c.what;
    // Whatever the filter left behind is cleared so the next case starts from the same four posts.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Messages for a destroyed window are dropped with it.
  PostMessageW(a, kAsk, 0, 0);
  DestroyWindow(a);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(b);
}

TEST_F(Queues, QuitEndsGetMessageAfterWhatWasPosted) {
  const HWND hwnd = MakeWindow();
  PostQuitMessage(3);
  PostMessageW(hwnd, kAsk, 0, 0);
  MSG msg;
  // The quit, though posted first, comes only after the posted message: GetMessageW returns TRUE
  // for kAsk, then FALSE with the exit code 3 in wParam.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, kAsk);
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 3u);
  // A null MSG and a handle that is no window are both errors, -1.
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x42), 0, 0), -1);
  // No thread has this id, so the post fails with ERROR_INVALID_THREAD_ID.
  EXPECT_FALSE(PostThreadMessageW(0xFFFFFF, kAsk, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  // One handle asked for but a null array given is a failure, not a timeout.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  DestroyWindow(hwnd);
}

TEST_F(Queues, UserActionsHappenOnTheOwnerWhenItPumps) {
  const HWND hwnd = MakeWindow();
  std::thread user([&] {
    // From another thread the actions are only queued, each returning 1.
    EXPECT_EQ(WinHost_UserResize(hwnd, 200, 150), 1);
    EXPECT_EQ(WinHost_UserClose(hwnd), 1);
  });
  user.join();
  log_.Clear();
  const unsigned int before = WinHost_MessagesHandled();
  MSG msg;
  // The owner's peek carries out both actions itself and returns no message, yet the handled count
  // grows by 2, one per action; the 200x150 size arrives as a 184x111 client.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(WinHost_MessagesHandled() - before, 2u);
  // Closing runs through SYSCOMMAND and CLOSE to the destroy pair, as default handling does.
  EXPECT_EQ(log_.Names(hwnd), "SIZE(184x111) SYSCOMMAND(close) CLOSE DESTROY NCDESTROY");
  EXPECT_FALSE(IsWindow(hwnd));
  // Actions on a destroyed or a null window are refused with 0.
  EXPECT_EQ(WinHost_UserClose(hwnd), 0);
  EXPECT_EQ(WinHost_UserResize(nullptr, 1, 1), 0);
}

}  // namespace
