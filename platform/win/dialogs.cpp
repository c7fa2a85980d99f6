// Modeless dialogs: creation from a template, the dialog window procedure,
// ending, dialog messages and controls.
#include <algorithm>
#include <cstring>

#include "dialog_create.h"
#include "window_state.h"

namespace winhost {
namespace {

// Horizontal and vertical dialog base units in pixels. Callers turn dialog units into pixels as a
// quarter of x horizontally and an eighth of y vertically.
struct BaseUnits {
  int x, y;
};

// Without DS_SETFONT, or with a zero point size, the system-font units 8 by 16 are used. Otherwise
// both scale with the point size and are rounded: for 9 points, x = (54+4)/8 = 7 and y = (117+4)/8
// = 15. The max keeps each at least 1 for tiny sizes.
BaseUnits UnitsOf(const DialogTemplate& dialog) {
  if (!(dialog.style & DS_SETFONT) || dialog.pointSize == 0) return {8, 16};  // the system font
  return {std::max(1, (6 * dialog.pointSize + 4) / 8), std::max(1, (13 * dialog.pointSize + 4) / 8)};
}

// Scales units by base/per and rounds to the nearest pixel. For example, 50 horizontal units at
// base 7 with per 4 give (350+2)/4 = 88 pixels.
int ToPixels(int units, int base, int per) { return (units * base + per / 2) / per; }

// The class of a control: its name, or the one the template's atom stands for.
std::wstring ControlClass(const DialogControlTemplate& control) {
  if (!control.className.empty()) return control.className;
  static const wchar_t* const kAtoms[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar",
                                          L"ComboBox"};
  // Atoms 0x80 to 0x85 index kAtoms in order. Any other atom gives an empty name, which the caller
  // passes on as a null class.
  if (control.classAtom >= 0x80 && control.classAtom <= 0x85) return kAtoms[control.classAtom - 0x80];
  return {};
}

// A "#n" class name of the template is class atom n.
LPCWSTR DialogClass(const DialogTemplate& dialog, std::wstring& storage) {
  if (dialog.className.empty()) return WC_DIALOG;
  // The text after '#' is parsed as decimal, so "#5" becomes MAKEINTATOM(5), and storage stays
  // unused.
  if (dialog.className[0] == L'#') {
    const long atom = std::wcstol(dialog.className.c_str() + 1, nullptr, 10);
    return MAKEINTATOM(atom);
  }
  // The returned pointer points into storage, so the caller's string must outlive the
  // CreateWindowExW call.
  storage = dialog.className;
  return storage.c_str();
}

// Messages whose dialog procedure result is the answer itself, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
  switch (message) {
    case 0x002E: case 0x002F: case 0x0037: case 0x0039:  // VKEYTOITEM, CHARTOITEM, QUERYDRAGICON, COMPAREITEM
    case WM_INITDIALOG:
      return true;
  }
  return message >= 0x0132 && message <= 0x0138;  // WM_CTLCOLOR*
}

// Copies one LONG_PTR from the window's extra bytes at byte offset `index`, under the state lock.
// It returns false when the window is unknown or the read would run past the extra bytes.
bool ReadDialogLong(HWND hwnd, int index, LONG_PTR* value) {
  StateLock lock(StateMutex());
  auto window = FindWindowLocked(hwnd);
  if (!window || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) return false;
  std::memcpy(value, window->extra.data() + index, sizeof *value);
  return true;
}

}  // namespace

HWND CreateDialogFromTemplate(const DialogTemplate& dialog, HINSTANCE module, HWND owner,
                              DLGPROC proc, LPARAM param) {
  const BaseUnits units = UnitsOf(dialog);
  // Frame widths are added to the converted size, so the template's cx and cy become the client
  // size.
  const RECT frame = FrameOf(dialog.style);
  // A popup is placed from the owner's client area; a child from its parent's.
  POINT origin{0, 0};
  RECT ownerRect{};
  // Only a popup with a readable owner rect is offset, by the owner's window corner plus the
  // owner's own frame, which is where the owner's client area starts. A child keeps origin 0,0.
  if (owner && !(dialog.style & WS_CHILD) && GetWindowRect(owner, &ownerRect)) {
    const RECT ownerFrame = FrameOf(static_cast<DWORD>(GetWindowLongPtrW(owner, GWL_STYLE)));
    origin = POINT{ownerRect.left + ownerFrame.left, ownerRect.top + ownerFrame.top};
  }
  const int width = ToPixels(dialog.cx, units.x, 4) + frame.left + frame.right;
  const int height = ToPixels(dialog.cy, units.y, 8) + frame.top + frame.bottom;
  std::wstring classStorage;
  // WS_VISIBLE is removed so the dialog stays hidden until its controls exist and WM_INITDIALOG
  // has run.
  const HWND hwnd = CreateWindowExW(dialog.exStyle, DialogClass(dialog, classStorage),
                                    dialog.caption.c_str(), dialog.style & ~WS_VISIBLE,
                                    origin.x + ToPixels(dialog.x, units.x, 4),
                                    origin.y + ToPixels(dialog.y, units.y, 8), width, height, owner,
                                    nullptr, module, nullptr);
  if (!hwnd) return nullptr;
  {
    StateLock lock(StateMutex());
    auto window = FindWindowLocked(hwnd);
    if (!window) return nullptr;
    window->isDialog = true;
    // Guarantees DLGWINDOWEXTRA bytes whatever the class registered, so the DWLP_DLGPROC and
    // DWLP_MSGRESULT slots exist for ReadDialogLong.
    if (window->extra.size() < static_cast<size_t>(DLGWINDOWEXTRA)) window->extra.resize(DLGWINDOWEXTRA);
  }
  SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HWND focus = nullptr;
  for (const DialogControlTemplate& control : dialog.controls) {
    const std::wstring className = ControlClass(control);
    // Each control is forced to WS_CHILD of the dialog, with its id passed as the menu handle and
    // positions relative to the dialog's client area.
    const HWND child = CreateWindowExW(
        control.exStyle, className.empty() ? nullptr : className.c_str(), control.title.c_str(),
        control.style | WS_CHILD, ToPixels(control.x, units.x, 4), ToPixels(control.y, units.y, 8),
        ToPixels(control.cx, units.x, 4), ToPixels(control.cy, units.y, 8), hwnd,
        reinterpret_cast<HMENU>(static_cast<uintptr_t>(control.id)), module, nullptr);
    // One failed control destroys the whole dialog, so callers never get a dialog missing
    // controls.
    if (!child) {
      DestroyWindow(hwnd);
      return nullptr;
    }
    // The first control with WS_TABSTOP becomes the WM_INITDIALOG wParam, the suggested focus. It
    // is null when there is none.
    if (!focus && (control.style & WS_TABSTOP)) focus = child;
  }
  SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  // The dialog procedure may have destroyed the window while handling WM_INITDIALOG.
  if (!IsWindow(hwnd)) return nullptr;
  if (dialog.style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNORMAL);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

}  // namespace winhost

using namespace winhost;

// The stored DLGPROC runs first. A nonzero return means handled: messages listed in
// AnswersDirectly return that value, and others return DWLP_MSGRESULT (0 if unreadable). A zero
// return, or no procedure, falls through to the default handling below.
WINHOST_API LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LONG_PTR procValue = 0;
  if (ReadDialogLong(hwnd, DWLP_DLGPROC, &procValue) && procValue) {
    const INT_PTR handled = reinterpret_cast<DLGPROC>(procValue)(hwnd, message, wParam, lParam);
    if (handled) {
      if (AnswersDirectly(message)) return handled;
      LONG_PTR result = 0;
      ReadDialogLong(hwnd, DWLP_MSGRESULT, &result);
      return result;
    }
  }
  if (message == WM_INITDIALOG) return FALSE;
  if (message == WM_CLOSE) {
    // An unhandled close asks the dialog's Cancel command, as a click on Cancel would.
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Only records the end and the result and clears WS_VISIBLE in the stored style. The window is not
// destroyed and no message is sent.
WINHOST_API BOOL EndDialog(HWND hwnd, INT_PTR result) {
  StateLock lock(StateMutex());
  auto window = FindWindowLocked(hwnd);
  if (!window || !window->isDialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  window->dialogEnded = true;
  window->dialogResult = result;
  window->style &= ~WS_VISIBLE;
  return TRUE;
}

// The message counts as the dialog's when its target is the dialog or any window below it in the
// parent chain. Then it is dispatched here and TRUE tells the caller not to dispatch it again.
WINHOST_API BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (!dialog || !msg || !msg->hwnd) return FALSE;
  {
    StateLock lock(StateMutex());
    auto window = FindWindowLocked(msg->hwnd);
    while (window && window->handle != dialog) window = FindWindowLocked(window->parent);
    if (!window) return FALSE;
  }
  // No keyboard here, so nothing to translate into dialog navigation.
  DispatchMessageW(msg);
  return TRUE;
}

// Only direct children are searched, in children order, and the first with a matching id wins.
// Controls nested deeper are not found.
WINHOST_API HWND GetDlgItem(HWND dialog, int id) {
  StateLock lock(StateMutex());
  auto window = FindWindowLocked(dialog);
  if (!window) return nullptr;
  for (HWND child : window->children) {
    auto control = FindWindowLocked(child);
    if (control && control->id == id) return child;
  }
  return nullptr;
}
