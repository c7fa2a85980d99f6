// The Win32 stand-in on one thread: windows, window data, dialogs made from
// templates, destruction order, message boxes and sleeps.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dialog_create.h"
#include "winapi.h"
#include "window_recorder.h"
#include "winhost_control.h"

namespace {

using testsupport::MessageLog;

// Fixture that keeps every window a test makes. On teardown it destroys the ones still alive and
// checks that the host's window count is back at the start, so a test that leaks a window fails
// even when its own expectations pass.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageLog::Register();
    WinHost_ClearRecords();
    // The number of windows already alive, which TearDown compares against once this test's
    // windows are gone.
    baseline_ = WinHost_WindowCount();
  }
  void TearDown() override {
    // Windows a test already destroyed fail IsWindow and are skipped, and so does a null from a
    // failed creation. Destroying a parent also removes its children before the loop reaches them.
    for (HWND hwnd : made_)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    EXPECT_EQ(WinHost_WindowCount(), baseline_);
    WinHost_ClearRecords();
    // Puts the message-box answer back to 0, so a preset from one test never carries into the
    // next.
    WinHost_SetMessageBoxAnswer(0);
  }
  // Every window a test wants cleaned up passes through here; a failed creation pushes a null,
  // which TearDown skips.
  HWND Keep(HWND hwnd) {
    made_.push_back(hwnd);
    return hwnd;
  }
  // The geometry tests compute from the position (10, 20) and the size 300×200; with WS_CHILD and
  // a parent, the window becomes that parent's child.
  HWND Plain(DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr) {
    return Keep(CreateWindowExW(0, MessageLog::kClass, L"plain", style, 10, 20, 300, 200, parent,
                                nullptr, nullptr, nullptr));
  }

 private:
  std::vector<HWND> made_;
  int baseline_ = 0;
};

// The template of the login dialog: pop-up, visible, sizable caption, 8-point font.
winhost::DialogTemplate LoginLikeTemplate() {
  winhost::DialogTemplate t;
  t.extended = true;
  t.style = 0x90CF0040;
  t.cx = 800;
  // Dialog units; with the 8-point font they scale to the 1200×853 client area traced in the first
  // dialog test.
  t.cy = 525;
  t.caption = L"登录";
  t.pointSize = 8;
  t.weight = 400;
  t.faceName = L"MS Sans Serif";
  return t;
}

// A failed CreateWindowExW returns null and leaves a specific last error; a null class name fails
// like an unknown one, and a child needs a live parent window.
TEST_F(Windows, CreationFailsClearly) {
  struct Case {
    const char* what;
    LPCWSTR className;
    DWORD style;
    HWND parent;
    DWORD error;
  } cases[] = {
      {"unknown class", L"NoSuchClass", 0, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {"null class", nullptr, 0, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {"child without parent", MessageLog::kClass, WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
      {"parent that is no window", MessageLog::kClass, WS_CHILD, reinterpret_cast<HWND>(0x42),
       ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    // Cleared per case, so an error left by an earlier case can't satisfy the check.
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, c.className, L"x", c.style, 0, 0, 1, 1, c.parent, nullptr, nullptr,
                              nullptr),
              nullptr)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST_F(Windows, ClassesAreRegisteredOnceWithoutRegardToCase) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"messagelog";  // MessageLog registered "MessageLog"
  // Class names compare without regard to case, so the lower-case name collides with the class
  // already registered.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  wc.cbSize = 0;
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A null pointer is refused as well; its error code is not checked.
  EXPECT_EQ(RegisterClassExW(nullptr), 0);
}

TEST_F(Windows, CreationSendsItsMessagesAndRefusalDestroys) {
  MessageLog log;
  const HWND hwnd = Plain(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(hwnd, nullptr);
  // SIZE carries the client size: 300 − 16 = 284 wide and 200 − 31 − 8 = 161 high. The frame takes
  // 8 on each side, 31 at the top and 8 at the bottom. SHOWWINDOW follows because WS_VISIBLE was
  // given.
  EXPECT_EQ(log.Names(hwnd), "NCCREATE CREATE SIZE(284x161) SHOWWINDOW(1)");
  EXPECT_TRUE(IsWindowVisible(hwnd));

  log.Clear();
  // When the procedure refuses WM_CREATE, the window gets DESTROY and NCDESTROY before
  // CreateWindowExW returns null.
  log.refuseCreate = true;
  EXPECT_EQ(Plain(), nullptr);
  EXPECT_EQ(log.Names(), "NCCREATE CREATE DESTROY NCDESTROY");
}

TEST_F(Windows, GeometryFollowsTheFrameAndMovesReportOnlyChanges) {
  MessageLog log;
  const HWND top = Plain();
  const HWND child = Plain(WS_CHILD, top);
  RECT r;
  ASSERT_TRUE(GetClientRect(top, &r));
  EXPECT_EQ(r.right, 300 - 16);
  EXPECT_EQ(r.bottom, 200 - 31 - 8);
  ASSERT_TRUE(GetWindowRect(child, &r));  // screen: top's client origin + (10, 20)
  // 28 = top's x of 10 + its left border of 8 + the child's x of 10; likewise the top edge is 20 +
  // 31 + 20 = 71.
  EXPECT_EQ(r.left, 10 + 8 + 10);
  EXPECT_EQ(r.top, 20 + 31 + 20);

  struct Case {
    int x, y, w, h;
    const char* sent;
  } cases[] = {
      {10, 20, 300, 200, ""},
      {15, 20, 300, 200, "MOVE(15,20)"},
      {15, 20, 320, 240, "SIZE(320x240)"},
      {0, 0, 100, 50, "MOVE(0,0) SIZE(100x50)"},
      {0, 0, -5, -5, "SIZE(0x0)"},
  };
  // Each move is measured against the geometry the previous case left. Only a changed position or
  // size is reported, an unchanged call sends nothing, and negative sizes are clamped to 0×0.
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_TRUE(MoveWindow(child, c.x, c.y, c.w, c.h, FALSE));
    EXPECT_EQ(log.Names(child), c.sent) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  // A handle that is no window and a null rectangle both report failure.
  EXPECT_FALSE(MoveWindow(reinterpret_cast<HWND>(0x42), 0, 0, 1, 1, FALSE));
  EXPECT_FALSE(GetClientRect(top, nullptr));
}

TEST_F(Windows, TextsGoThroughTheWindowAndAreCutToTheBuffer) {
  const HWND hwnd = Plain();
  ASSERT_TRUE(SetWindowTextW(hwnd, L"Anmeldung ✓"));
  wchar_t buffer[8];
  // The 8-slot buffer holds 7 characters plus the terminator, and the return counts only what was
  // copied; the full text stays 11 long.
  EXPECT_EQ(GetWindowTextW(hwnd, buffer, 8), 7);
  EXPECT_EQ(std::wstring(buffer), L"Anmeldu");
  EXPECT_EQ(GetWindowTextLengthW(hwnd), 11);
  // A zero-size or null buffer copies nothing and returns 0.
  EXPECT_EQ(GetWindowTextW(hwnd, buffer, 0), 0);
  EXPECT_EQ(GetWindowTextW(hwnd, nullptr, 8), 0);
  // A null text clears the window text.
  ASSERT_TRUE(SetWindowTextW(hwnd, nullptr));
  EXPECT_EQ(GetWindowTextLengthW(hwnd), 0);
  EXPECT_FALSE(SetWindowTextW(reinterpret_cast<HWND>(0x42), L"x"));
}

TEST_F(Windows, WindowDataKeepsWhatIsStored) {
  const HWND hwnd = Plain();
  struct Case {
    int index;
    LONG_PTR value;
  } cases[] = {{GWLP_USERDATA, 0x1234567890}, {GWLP_ID, 7}, {GWL_EXSTYLE, 0x200}};
  for (const Case& c : cases) {
    // SetWindowLongPtrW returns the previous value. The first set returns 0, and the reset to 0
    // returns the stored value, which leaves each slot clear for the next case.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, c.index, c.value), 0) << c.index;
    EXPECT_EQ(GetWindowLongPtrW(hwnd, c.index), c.value) << c.index;
    EXPECT_EQ(SetWindowLongPtrW(hwnd, c.index, 0), c.value) << c.index;
  }
  // The style reads back exactly as passed to Plain, with no bits added.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE), static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
  // A window without extra bytes has no DWLP_* slots.
  for (int index : {DWLP_USER, -100, 1000}) {
    SetLastError(0);
    // Unknown negative offsets and offsets past the (absent) extra bytes fail alike: 0 with
    // ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongPtrW(hwnd, index), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX) << index;
  }
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(reinterpret_cast<HWND>(0x42), GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, IconsAreKeptPerWindowAndClassIconsPerClass) {
  const HWND hwnd = Plain();
  // The null instance yields the stock application icon, while instance 0x1000 gives null.
  const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(0x1000), IDI_APPLICATION), nullptr);
  // WM_SETICON returns the icon it replaces, none yet. The small and big slots are separate, so
  // the big one stays empty.
  EXPECT_EQ(SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HICONSM), 0u);  // MessageLog's class has none
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_WNDPROC), reinterpret_cast<ULONG_PTR>(&MessageLog::Proc));
  // An unknown class index returns 0 and sets ERROR_INVALID_INDEX.
  EXPECT_EQ(GetClassLongPtrW(hwnd, 12345), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

// Destroying the top window first destroys the popup it owns, with both of its messages. It then
// sends DESTROY from parent down to grandchild and NCDESTROY back up from grandchild to parent.
TEST_F(Windows, DestructionGoesOwnedFirstThenParentBeforeChildren) {
  MessageLog log;
  const HWND top = Plain();
  const HWND child = Plain(WS_CHILD, top);
  const HWND grandchild = Plain(WS_CHILD, child);
  const HWND owned = Plain(WS_POPUP, child);  // owned by `top`, the top-level window above
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetParent(child), top);
  log.Clear();
  ASSERT_TRUE(DestroyWindow(top));
  const std::string o = log.Tag(owned), t = log.Tag(top), c = log.Tag(child), g = log.Tag(grandchild);
  EXPECT_EQ(log.Tagged(), o + "DESTROY " + o + "NCDESTROY " + t + "DESTROY " + c + "DESTROY " + g +
                             "DESTROY " + g + "NCDESTROY " + c + "NCDESTROY " + t + "NCDESTROY");
  for (HWND gone : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(gone));
  // A second destroy fails because every window of the tree is already gone.
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, CloseCommandBecomesCloseAndCloseDestroys) {
  MessageLog log;
  const HWND hwnd = Plain();
  log.Clear();
  // Default handling turns SC_CLOSE into WM_CLOSE, and the default handling of that destroys the
  // window.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(log.Names(), "SYSCOMMAND(close) CLOSE DESTROY NCDESTROY");
  EXPECT_FALSE(IsWindow(hwnd));
}

// ---- Dialogs ----------------------------------------------------------------

TEST_F(Windows, DialogInitialisesBeforeItIsReturnedAndShowsAfterwards) {
  testsupport::DialogLog dialog;
  const HWND owner = Plain(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The last argument is delivered as WM_INITDIALOG's lParam and is also found in GWLP_USERDATA.
  const HWND hwnd = Keep(winhost::CreateDialogFromTemplate(LoginLikeTemplate(), nullptr, owner,
                                                           testsupport::DialogLog::Proc, 0x5150));
  ASSERT_NE(hwnd, nullptr);
  ASSERT_EQ(dialog.seen.size(), 2u);
  // INITDIALOG arrives while the dialog is still hidden, even though the template has WS_VISIBLE;
  // the dialog is shown only after init returns, which is the SHOWWINDOW that follows.
  EXPECT_EQ(dialog.seen[0], "INITDIALOG lParam=5150 visible=0 userdata=5150");
  EXPECT_EQ(dialog.seen[1], "SHOWWINDOW");
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0x5150);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), owner);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, DWLP_DLGPROC),
            reinterpret_cast<LONG_PTR>(&testsupport::DialogLog::Proc));
  wchar_t caption[16];
  GetWindowTextW(hwnd, caption, 16);
  EXPECT_EQ(std::wstring(caption), L"登录");
  RECT client, window, ownerRect;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 1200);  // 800 units x 6 / 4
  EXPECT_EQ(client.bottom, 853);  // 525 units x 13 / 8
  GetWindowRect(hwnd, &window);
  GetWindowRect(owner, &ownerRect);
  EXPECT_EQ(window.left, ownerRect.left + 8);  // at 0, 0 of the owner's client area
  EXPECT_EQ(window.top, ownerRect.top + 31);
}

TEST_F(Windows, DialogControlsComeFromTheTemplate) {
  winhost::DialogTemplate t = LoginLikeTemplate();
  // With the visible bit cleared, the dialog stays hidden after creation.
  t.style &= ~WS_VISIBLE;
  winhost::DialogControlTemplate ok;
  ok.id = IDOK;
  // 0x80 and 0x82 are the predefined button and static class atoms.
  ok.classAtom = 0x80;
  ok.title = L"OK";
  ok.style = WS_TABSTOP | WS_VISIBLE;
  ok.x = 4, ok.y = 8, ok.cx = 40, ok.cy = 16;
  winhost::DialogControlTemplate label = ok;
  label.id = 1001;
  label.classAtom = 0x82;
  label.style = WS_VISIBLE;
  // The label comes first but has no WS_TABSTOP, so initial focus skips it and lands on the
  // button.
  t.controls = {label, ok};
  testsupport::DialogLog dialog;
  const HWND hwnd =
      Keep(winhost::CreateDialogFromTemplate(t, nullptr, nullptr, testsupport::DialogLog::Proc, 1));
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  const HWND button = GetDlgItem(hwnd, IDOK);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(dialog.focus, button);  // the first control with a tab stop
  EXPECT_EQ(GetParent(button), hwnd);
  EXPECT_EQ(GetDlgItem(hwnd, 999), nullptr);
  RECT r;
  GetClientRect(button, &r);
  // 60 = 40 × 6 / 4 and 26 = 16 × 13 / 8, the same unit scaling the dialog itself gets.
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 26);

  t.controls[0].classAtom = 0x99;  // no such control class: no dialog, nothing left over
  const int before = WinHost_WindowCount();
  EXPECT_EQ(winhost::CreateDialogFromTemplate(t, nullptr, nullptr, testsupport::DialogLog::Proc, 1),
            nullptr);
  // A creation that fails partway leaves no dialog and no controls, so the count is unchanged.
  EXPECT_EQ(WinHost_WindowCount(), before);
}

TEST_F(Windows, DialogDestroyedWhileInitialisingIsNotReturned) {
  testsupport::DialogLog dialog;
  dialog.destroyOnInit = true;
  // When the procedure destroys the dialog during WM_INITDIALOG, creation returns null and no
  // window remains.
  const int before = WinHost_WindowCount();
  EXPECT_EQ(winhost::CreateDialogFromTemplate(LoginLikeTemplate(), nullptr, nullptr,
                                              testsupport::DialogLog::Proc, 0),
            nullptr);
  EXPECT_EQ(WinHost_WindowCount(), before);
}

TEST_F(Windows, DialogAnswersThroughItsResultSlotAndFallsBackToDefaults) {
  testsupport::DialogLog dialog;
  const HWND hwnd = Keep(winhost::CreateDialogFromTemplate(LoginLikeTemplate(), nullptr, nullptr,
                                                           testsupport::DialogLog::Proc, 0));
  ASSERT_NE(hwnd, nullptr);
  dialog.answer = 77;  // handled: TRUE, with 77 in DWLP_MSGRESULT
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 77);
  // Not handled: the default window procedure keeps the icon.
  const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
  // An unhandled close only asks for Cancel: a modeless dialog stays.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  MSG msg;
  // The Cancel request is posted, not sent, so it waits in the dialog's queue for the caller to
  // take.
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_COMMAND);
  EXPECT_EQ(LOWORD(msg.wParam), IDCANCEL);
  EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(Windows, EndDialogHidesAModelessDialogWithoutDestroyingIt) {
  testsupport::DialogLog dialog;
  const HWND hwnd = Keep(winhost::CreateDialogFromTemplate(LoginLikeTemplate(), nullptr, nullptr,
                                                           testsupport::DialogLog::Proc, 0));
  // For a modeless dialog, EndDialog only hides it; the fixture still destroys it at teardown.
  ASSERT_TRUE(EndDialog(hwnd, 0));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_FALSE(EndDialog(Plain(), 0));  // not a dialog
  EXPECT_FALSE(EndDialog(nullptr, 0));
}

// ---- Message boxes and sleeps ------------------------------------------------

TEST_F(Windows, MessageBoxesAreRecordedAndAnsweredAsSet) {
  const HWND owner = Plain();
  const HWND gone = Plain();
  // The destroyed handle serves as the owner in the last case.
  DestroyWindow(gone);
  struct Case {
    HWND owner;
    LPCWSTR text, caption;
    UINT type;
    int preset;
    int answer;
    const char* line;  // null: not shown
  } cases[] = {
      {owner, L"Error", L"Cannot create browser", MB_OK, IDOK, IDOK, "Cannot create browser\tError"},
      {nullptr, L"Error", L"Cannot initialize framework", MB_OK | MB_ICONERROR, IDOK, IDOK,
       "Cannot initialize framework\tError"},
      {nullptr, nullptr, nullptr, MB_YESNO, IDNO, IDNO, "Error\t"},
      {nullptr, L"q", L"first button", MB_YESNO, IDOK, IDYES, "first button\tq"},
      {nullptr, L"\xD800 \x110000 ü", L"bad", MB_OKCANCEL, IDCANCEL, IDCANCEL,
       "bad\t\xEF\xBF\xBD \xEF\xBF\xBD \xC3\xBC"},
      {nullptr, L"x", L"y", 0xF, IDOK, 0, nullptr},
      {gone, L"x", L"owner gone", MB_OK, IDOK, 0, nullptr},
  };
  int shown = 0;
  for (const Case& c : cases) {
    // A preset that names one of the box's buttons is returned as is; IDOK on a Yes/No box becomes
    // the first button, IDYES. Each record reads caption, tab, text, with a null caption shown as
    // Error and a null text as empty.
    WinHost_SetMessageBoxAnswer(c.preset);
    EXPECT_EQ(MessageBoxW(c.owner, c.text, c.caption, c.type), c.answer);
    // Boxes of the unknown type 0xF or with a destroyed owner return 0 and are not recorded, so
    // shown advances only for recorded boxes.
    if (!c.line) continue;
    ASSERT_EQ(WinHost_MessageBoxCount(), shown + 1);
    // Texts are recorded as UTF-8; the two invalid code points come out as one identical
    // replacement sequence each, while ü is encoded normally.
    EXPECT_STREQ(WinHost_MessageBox(shown), c.line);
    EXPECT_EQ(WinHost_MessageBoxOwner(shown), static_cast<void*>(c.owner));
    EXPECT_EQ(WinHost_MessageBoxType(shown), static_cast<int>(c.type));
    ++shown;
  }
  // Left by the last case, whose owner was destroyed.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(WinHost_MessageBoxCount(), shown);
  // Indexes outside 0 to count − 1 give null, and the type of a missing record reads −1.
  EXPECT_EQ(WinHost_MessageBox(-1), nullptr);
  EXPECT_EQ(WinHost_MessageBox(shown), nullptr);
  EXPECT_EQ(WinHost_MessageBoxType(shown), -1);
  EXPECT_EQ(WinHost_OpenMessageBox(0), nullptr);  // none stays open
  WinHost_ClearRecords();
  EXPECT_EQ(WinHost_MessageBoxCount(), 0);
}

// The user's answer comes from another thread while the box's thread pumps its own messages.
TEST_F(Windows, AMessageBoxPumpsTheCallersMessagesUntilAButtonIsPressed) {
  MessageLog log;
  const HWND owner = Plain();
  constexpr UINT kPing = WM_APP + 7;
  std::thread user([owner] {
    // Waits until the box on the main thread is open, so the messages below reach the owner while
    // the box is up.
    void* box = WinHost_OpenMessageBox(60000);
    ASSERT_NE(box, nullptr);
    PostMessageW(owner, kPing, 1, 0);
    // This can only return because the box's modal loop on the main thread handles the
    // cross-thread send.
    EXPECT_EQ(SendMessageW(owner, kPing, 2, 0), 0);  // answered by the box's modal loop
    EXPECT_EQ(WinHost_AnswerMessageBox(box, IDOK), 0);  // not a button of this box
    EXPECT_EQ(WinHost_AnswerMessageBox(nullptr, IDNO), 0);
    // Only a button of the open box ends it, and MessageBoxW then returns that button.
    EXPECT_EQ(WinHost_AnswerMessageBox(box, IDNO), 1);
  });
  log.Clear();
  EXPECT_EQ(MessageBoxW(owner, L"Sure?", L"Ask", MB_YESNO), IDNO);
  user.join();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // Both pings reach the owner's procedure, the posted one either in the box's loop or in the
  // drain above; WM_APP + 7 has no name and is logged as 0x8007.
  EXPECT_EQ(log.Names(owner), "0x8007 0x8007");
  EXPECT_EQ(WinHost_OpenMessageBox(0), nullptr);
}

TEST_F(Windows, ABoxEndsWithItsOwnerAndLeavesAQuitToTheCallersLoop) {
  const HWND owner = Plain();
  std::thread user([owner] {
    ASSERT_NE(WinHost_OpenMessageBox(60000), nullptr);
    WinHost_UserClose(owner);  // the owner goes, and its box with it
  });
  // Closing the owner ends its box with 0, not with a button's ID.
  EXPECT_EQ(MessageBoxW(owner, L"x", L"owned", MB_OK), 0);
  user.join();
  EXPECT_FALSE(IsWindow(owner));

  const DWORD me = GetCurrentThreadId();
  std::thread quit([me] {
    ASSERT_NE(WinHost_OpenMessageBox(60000), nullptr);
    PostThreadMessageW(me, WM_QUIT, 3, 0);
  });
  // A WM_QUIT reaching the box's loop ends the box with 0 and is put back in the queue, its wParam
  // kept, for the caller's own loop.
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"quit", MB_OK), 0);
  quit.join();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Windows, SleepsAreCounted) {
  // Skipped sleeps are still counted: 10 × 200 while skipping plus the final 1 gives 11 sleeps and
  // 2001 ms.
  WinHost_SkipSleeps(1);
  for (int i = 0; i < 10; ++i) Sleep(200);
  WinHost_SkipSleeps(0);
  Sleep(1);
  EXPECT_EQ(WinHost_SleepCount(), 11);
  EXPECT_EQ(WinHost_SleptMilliseconds(), 2001);
}

}  // namespace
