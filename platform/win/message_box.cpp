// Message boxes: recorded for the control surface and written to standard
// error; nobody is there to press a button.
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "text.h"
#include "window_state.h"
#include "winhost_control.h"

namespace {

struct Box {
  std::string line;  // caption, a tab, text
  HWND owner;
  UINT type;
};

struct Boxes {
  std::mutex mutex;
  std::deque<Box> shown;  // deque: lines never move while they are handed out
};

Boxes& TheBoxes() {
  static Boxes* boxes = new Boxes;
  return *boxes;
}

}  // namespace

WINHOST_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // The answer a user who takes the first button gives.
  static const int kFirstButton[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY, IDCANCEL};
  const UINT buttons = type & 0xF;
  if (buttons >= std::size(kFirstButton)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Windows shows "Error" for a box without caption.
  const std::string captionText = ostrivel::Utf8FromWide(caption ? caption : L"Error");
  const std::string bodyText = ostrivel::Utf8FromWide(text ? text : L"");
  {
    Boxes& boxes = TheBoxes();
    std::lock_guard lock(boxes.mutex);
    boxes.shown.push_back(Box{captionText + "\t" + bodyText, owner, type});
  }
  std::fprintf(stderr, "[message box] %s: %s\n", captionText.c_str(), bodyText.c_str());
  std::fflush(stderr);
  return kFirstButton[buttons];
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
