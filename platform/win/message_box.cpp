// Message boxes: a window owned by the caller's window and a modal loop on the caller's thread
// that pumps its messages until a button is pressed (WinHost_AnswerMessageBox, or the answer set
// with WinHost_SetMessageBoxAnswer); recorded for the control surface and written to standard error.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "text.h"
#include "window_state.h"
#include "winhost_control.h"

namespace {

constexpr wchar_t kBoxClass[] = L"WinHostMessageBox";

struct Box {
  std::string line;  // caption, a tab, text
  HWND owner;
  UINT type;
};

// A box on the screen and the button pressed on it (0 while none).
struct OpenBox {
  HWND window = nullptr;
  UINT type = 0;
  int answer = 0;
};

struct Boxes {
  std::mutex mutex;
  std::condition_variable opened;
  std::deque<Box> shown;  // deque: lines never move while they are handed out
  std::vector<OpenBox*> open;  // oldest first
  int presetAnswer = 0;
};

Boxes& TheBoxes() {
  static Boxes* boxes = new Boxes;
  return *boxes;
}

// The buttons of each MB_ type, the first being the default.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & 0xF) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

bool HasButton(UINT type, int button) {
  const auto buttons = ButtonsOf(type);
  return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

// A button press reaches the box as a click does: WM_COMMAND with the button's id.
LRESULT BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    Boxes& boxes = TheBoxes();
    std::lock_guard lock(boxes.mutex);
    for (OpenBox* box : boxes.open)
      if (box->window == hwnd && !box->answer && HasButton(box->type, LOWORD(wParam))) box->answer = LOWORD(wParam);
    return 0;
  }
  if (message == WM_CLOSE) return 0;  // only a button ends a box
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Press(HWND box, int button) {
  return winhost::QueueInput(box, [box, button] {
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  });
}

// Pumps the calling thread until the box is answered or gone; a WM_QUIT ends the box too and is
// posted again for the caller's own loop.
void RunModalLoop(OpenBox& box) {
  Boxes& boxes = TheBoxes();
  const auto ended = [&] {
    std::lock_guard lock(boxes.mutex);
    return box.answer != 0;
  };
  for (;;) {
    MSG msg;
    while (!ended() && IsWindow(box.window) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (ended() || !IsWindow(box.window)) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  }
}

}  // namespace

WINHOST_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (ButtonsOf(type).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = BoxProc;
    windowClass.lpszClassName = kBoxClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
  // Windows shows "Error" for a box without caption.
  const std::string captionText = ostrivel::Utf8FromWide(caption ? caption : L"Error");
  const std::string bodyText = ostrivel::Utf8FromWide(text ? text : L"");
  OpenBox box;
  box.type = type;
  box.window = CreateWindowExW(0, kBoxClass, caption ? caption : L"Error",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
  if (!box.window) return 0;
  int preset;
  {
    Boxes& boxes = TheBoxes();
    std::lock_guard lock(boxes.mutex);
    boxes.shown.push_back(Box{captionText + "\t" + bodyText, owner, type});
    boxes.open.push_back(&box);
    preset = boxes.presetAnswer;
  }
  TheBoxes().opened.notify_all();
  std::fprintf(stderr, "[message box] %s: %s\n", captionText.c_str(), bodyText.c_str());
  std::fflush(stderr);
  if (preset) Press(box.window, HasButton(type, preset) ? preset : ButtonsOf(type).front());
  RunModalLoop(box);
  int answer;
  {
    Boxes& boxes = TheBoxes();
    std::lock_guard lock(boxes.mutex);
    std::erase(boxes.open, &box);
    answer = box.answer;
  }
  // Destroyed with its owner, the box was never answered.
  if (IsWindow(box.window)) DestroyWindow(box.window);
  return answer;
}

WINHOST_C_API void WinHost_SetMessageBoxAnswer(int button) {
  Boxes& boxes = TheBoxes();
  std::lock_guard lock(boxes.mutex);
  boxes.presetAnswer = std::max(0, button);
}

WINHOST_C_API void* WinHost_OpenMessageBox(int timeoutMs) {
  Boxes& boxes = TheBoxes();
  std::unique_lock lock(boxes.mutex);
  boxes.opened.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [&] { return !boxes.open.empty(); });
  return boxes.open.empty() ? nullptr : boxes.open.front()->window;
}

WINHOST_C_API int WinHost_AnswerMessageBox(void* box, int button) {
  const HWND hwnd = static_cast<HWND>(box);
  {
    Boxes& boxes = TheBoxes();
    std::lock_guard lock(boxes.mutex);
    const auto it = std::find_if(boxes.open.begin(), boxes.open.end(), [&](OpenBox* b) { return b->window == hwnd; });
    if (it == boxes.open.end() || !hwnd || !HasButton((*it)->type, button)) return 0;
  }
  return Press(hwnd, button) ? 1 : 0;
}

WINHOST_C_API int WinHost_MessageBoxCount(void) {
  Boxes& boxes = TheBoxes();
  std::lock_guard lock(boxes.mutex);
  return static_cast<int>(boxes.shown.size());
}

WINHOST_C_API const char* WinHost_MessageBox(int i) {
  Boxes& boxes = TheBoxes();
  std::lock_guard lock(boxes.mutex);
  if (i < 0 || static_cast<size_t>(i) >= boxes.shown.size()) return nullptr;
  return boxes.shown[static_cast<size_t>(i)].line.c_str();
}

WINHOST_C_API void* WinHost_MessageBoxOwner(int i) {
  Boxes& boxes = TheBoxes();
  std::lock_guard lock(boxes.mutex);
  if (i < 0 || static_cast<size_t>(i) >= boxes.shown.size()) return nullptr;
  return boxes.shown[static_cast<size_t>(i)].owner;
}

WINHOST_C_API int WinHost_MessageBoxType(int i) {
  Boxes& boxes = TheBoxes();
  std::lock_guard lock(boxes.mutex);
  if (i < 0 || static_cast<size_t>(i) >= boxes.shown.size()) return -1;
  return static_cast<int>(boxes.shown[static_cast<size_t>(i)].type);
}

WINHOST_C_API void WinHost_ClearRecords(void) {
  {
    Boxes& boxes = TheBoxes();
    std::lock_guard lock(boxes.mutex);
    boxes.shown.clear();
  }
  winhost::ClearSleepRecords();
}
