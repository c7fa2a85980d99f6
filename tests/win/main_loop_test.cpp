// The 3ds Max stand-in's main thread: its message loop, main window, registered
// dialogs, centring, path configuration and suspension guard.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "dialog_create.h"
#include "maxhost_control.h"
#include "maxsdk.h"
#include "window_recorder.h"
#include "winhost_control.h"

namespace {

using testsupport::MessageLog;

constexpr UINT kPing = WM_APP + 5;

// Each test starts with main_ holding the host's main window and the main-loop queue drained;
// windows made by LoggedWindow report their messages to log_, which the tests read back by window
// handle.
class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = GetCOREInterface()->GetMAXHWnd();
    MaxHost_RunMainLoop(0);  // nothing left over
  }
  // A top-level 100x100 window of the logging class, owned by the calling thread; each test
  // destroys its own.
  HWND LoggedWindow() {
    return CreateWindowExW(0, MessageLog::kClass, L"w", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                           nullptr, nullptr, nullptr, nullptr);
  }
  HWND main_ = nullptr;
  MessageLog log_;
};

TEST_F(MainLoop, HandlesWhatIsWaitingAndCountsIt) {
  const HWND hwnd = LoggedWindow();
  log_.Clear();
  // With nothing waiting, a zero-timeout run handles nothing and returns 0.
  EXPECT_EQ(MaxHost_RunMainLoop(0), 0);
  for (int i = 0; i < 3; ++i) PostMessageW(hwnd, kPing, i, 0);
  PostMessageW(nullptr, kPing, 9, 0);  // a thread message counts too
  WinHost_UserResize(hwnd, 120, 120);  // so does a user action
  // A negative timeout still handles what is waiting: three pings, the thread message and the
  // resize make 5. The thread message has no window, so the log shows four entries, and the
  // 120x120 resize arrives as a 104x81 client, 16 and 39 less.
  EXPECT_EQ(MaxHost_RunMainLoop(-5), 5);
  EXPECT_EQ(log_.Names(hwnd), "0x8005 0x8005 0x8005 SIZE(104x81)");
  DestroyWindow(hwnd);
}

// Another thread's send proves the loop is running; its quit then ends it.
TEST_F(MainLoop, QuitFromAnotherThreadEndsTheRunningLoop) {
  const HWND hwnd = LoggedWindow();
  std::thread other([hwnd] {
    SendMessageW(hwnd, kPing, 0, 0);
    MaxHost_QuitMainLoop();
  });
  // The ten-minute timeout is only a ceiling: the run returns once the quit arrives, counting the
  // one send it handled.
  EXPECT_EQ(MaxHost_RunMainLoop(10 * 60 * 1000), 1);
  other.join();
  EXPECT_EQ(MaxHost_RunMainLoop(0), 0);  // the quit was used up
  DestroyWindow(hwnd);
}

TEST_F(MainLoop, QuitBeforeTheLoopEndsTheNextRunAtOnce) {
  MaxHost_QuitMainLoop();
  // A quit posted before the run is taken at once, so even the long timeout returns 0 without
  // waiting.
  EXPECT_EQ(MaxHost_RunMainLoop(10 * 60 * 1000), 0);
  EXPECT_EQ(MaxHost_RunMainLoop(0), 0);
}

TEST_F(MainLoop, ALoopInsideTheLoopIsRefused) {
  const HWND hwnd = LoggedWindow();
  int inner = 0;
  log_.hook = [&inner](HWND, UINT message, WPARAM, LPARAM, bool&) -> LRESULT {
    // Called while the outer run dispatches the ping; the nested run is refused with -1 and
    // handles nothing.
    if (message == kPing) inner = MaxHost_RunMainLoop(0);
    return 0;
  };
  PostMessageW(hwnd, kPing, 0, 0);
  // The outer run counts only the ping it dispatched itself.
  EXPECT_EQ(MaxHost_RunMainLoop(0), 1);
  EXPECT_EQ(inner, -1);
  DestroyWindow(hwnd);
}

TEST_F(MainLoop, MainWindowIsOneWindowWithTwoClassIcons) {
  ASSERT_TRUE(IsWindow(main_));
  EXPECT_EQ(GetCOREInterface()->GetMAXHWnd(), main_);
  EXPECT_EQ(MaxHost_MainWindow(), static_cast<void*>(main_));
  // The small icon must exist and differ from the large one, so the class carries two separate
  // icons.
  const ULONG_PTR small = GetClassLongPtrW(main_, GCLP_HICONSM);
  EXPECT_NE(small, 0u);
  EXPECT_NE(small, GetClassLongPtrW(main_, GCLP_HICON));
  // The main window belongs to the thread running the tests, the one whose queue
  // MaxHost_RunMainLoop drives.
  EXPECT_EQ(GetWindowThreadProcessId(main_, nullptr), GetCurrentThreadId());
}

TEST_F(MainLoop, DialogsAreRegisteredAndCentredOnTheMainWindow) {
  winhost::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_THICKFRAME | DS_SETFONT;
  t.cx = 200;
  t.cy = 100;
  t.pointSize = 8;
  testsupport::DialogLog dialog;
  const HWND hwnd = winhost::CreateDialogFromTemplate(t, nullptr, main_, testsupport::DialogLog::Proc, 0);
  ASSERT_NE(hwnd, nullptr);
  Interface* max = GetCOREInterface();
  max->RegisterDlgWnd(hwnd);
  // Registering twice keeps one entry: the first unregister below returns 1 and the second 0.
  max->RegisterDlgWnd(hwnd);
  EXPECT_TRUE(MaxHost_IsDialogRegistered(hwnd));

  ASSERT_TRUE(CenterWindow(hwnd, main_));
  RECT d, m;
  GetWindowRect(hwnd, &d);
  GetWindowRect(main_, &m);
  EXPECT_EQ(d.left - m.left, m.right - d.right);
  // Vertically the result may be one pixel off when the space left over is odd; horizontally it
  // must be exact.
  EXPECT_LE(std::abs((d.top - m.top) - (m.bottom - d.bottom)), 1);
  // 300 matches 200 dialog units at 1.5 pixels each, the same ratio the login dialog shows from
  // 800 to 1200 in the resources tests.
  EXPECT_EQ(d.right - d.left, 300 + 16);  // centring keeps the size
  // A null window cannot be centred, so the call reports failure.
  EXPECT_FALSE(CenterWindow(nullptr, main_));

  // A dialog of the main loop still gets what is posted to it.
  PostMessageW(hwnd, kPing, 0, 0);
  EXPECT_EQ(MaxHost_RunMainLoop(0), 1);
  EXPECT_EQ(dialog.seen.back(), "0x8005");

  EXPECT_EQ(max->UnRegisterDlgWnd(hwnd), 1);
  EXPECT_EQ(max->UnRegisterDlgWnd(hwnd), 0);
  EXPECT_FALSE(MaxHost_IsDialogRegistered(hwnd));
  DestroyWindow(hwnd);
}

TEST_F(MainLoop, PathConfigurationGivesTheProjectFolder) {
  IPathConfigMgr* paths = IPathConfigMgr::GetPathConfigMgr();
  ASSERT_NE(paths, nullptr);
  const std::wstring standard = paths->GetCurrentProjectFolder().GetCStr();
  // On failure only the length is printed, not the path.
  EXPECT_TRUE(standard.ends_with(L"/maxhost/Documents/3ds Max 2023")) << standard.size();
  MaxHost_SetProjectFolder("/data/Projekte/Ünïcode");
  EXPECT_EQ(std::wstring(paths->GetCurrentProjectFolder().GetCStr()), L"/data/Projekte/Ünïcode");
  // A null folder drops the override, and the default path comes back.
  MaxHost_SetProjectFolder(nullptr);
  EXPECT_EQ(std::wstring(paths->GetCurrentProjectFolder().GetCStr()), standard);
}

TEST_F(MainLoop, MainThreadCallsFromAnotherThreadAreRecordedByName) {
  // Clears the record of wrong-thread calls and the file-in count so the numbers below start from
  // zero.
  MaxHost_Reset();
  Interface* max = GetCOREInterface();
  const HWND dialog = LoggedWindow();
  const auto callAll = [max, dialog](const wchar_t* script) {
    max->RegisterDlgWnd(dialog);
    max->UnRegisterDlgWnd(dialog);
    SuspendAll guard(false, false, false, false, true, false, false, false);
    guard.Resume();
    filein_script_ex(script, nullptr, false);
  };
  callAll(L"/scripts/main.py");
  // Calls made on the main thread are not recorded.
  EXPECT_EQ(MaxHost_WrongThreadCalls(), 0);
  // The same five calls on another thread are each recorded once, by name, in call order.
  std::thread([&] { callAll(L"/scripts/other.py"); }).join();
  const char* const expected[] = {"Interface::RegisterDlgWnd", "Interface::UnRegisterDlgWnd",
                                  "SuspendAll::SuspendAll", "SuspendAll::Resume", "filein_script_ex"};
  ASSERT_EQ(MaxHost_WrongThreadCalls(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(MaxHost_WrongThreadCall(i), expected[i]) << i;
  // Indexes outside 0 to count-1 give null rather than a name.
  EXPECT_EQ(MaxHost_WrongThreadCall(5), nullptr);
  EXPECT_EQ(MaxHost_WrongThreadCall(-1), nullptr);
  EXPECT_EQ(MaxHost_FileInCount(), 2);  // the call still took effect
  MaxHost_Reset();
  EXPECT_EQ(MaxHost_WrongThreadCalls(), 0);
  DestroyWindow(dialog);
}

TEST_F(MainLoop, SuspendAllHoldsWhatItNamesUntilResumed) {
  // Index 4 is the fifth constructor flag, the only one this guard sets.
  constexpr int kUndo = 4;
  EXPECT_EQ(MaxHost_SuspendCount(kUndo), 0);
  {
    SuspendAll guard(false, false, false, false, true, false, false, false);
    EXPECT_EQ(MaxHost_SuspendCount(kUndo), 1);
    EXPECT_EQ(MaxHost_SuspendCount(0), 0);
    {
      SuspendAll all(true, true, true, true, true, true, true, true);
      // The inner guard sets every flag, so slot 4 counts both guards and slot 7, the last, counts
      // one.
      EXPECT_EQ(MaxHost_SuspendCount(kUndo), 2);
      EXPECT_EQ(MaxHost_SuspendCount(7), 1);
    }
    // Leaving the inner scope releases exactly what its guard took.
    EXPECT_EQ(MaxHost_SuspendCount(7), 0);
    guard.Resume();
    EXPECT_EQ(MaxHost_SuspendCount(kUndo), 0);
    guard.Resume();  // once only
  }
  // The destructor of a guard already resumed takes nothing back, so the count stays 0 rather than
  // going below it.
  EXPECT_EQ(MaxHost_SuspendCount(kUndo), 0);
  // Slot 8 is past the eight flags and reports -1.
  EXPECT_EQ(MaxHost_SuspendCount(8), -1);
}

}  // namespace
