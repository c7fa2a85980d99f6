// Windows: creation and destruction, geometry, texts, window data, the default
// window procedure, and the user's hand on them.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "window_state.h"
#include "winhost_control.h"

namespace winhost {
namespace {

// CreateWindowExW uses this size when `width` is CW_USEDEFAULT, whatever `height` says.
constexpr int kDefaultWidth = 800, kDefaultHeight = 600;

// ScreenRectLocked and ClientOriginLocked call each other, climbing the parent chain until they
// reach a top-level window, whose rect is already on the screen.
POINT ClientOriginLocked(const Window& window);

// Example: a child at {10, 20, 110, 70} inside a top-level WS_OVERLAPPEDWINDOW at screen position
// (100, 100). The frame {8, 31, 8, 8} puts the parent's client origin at (108, 131), so the
// child's screen rect is {118, 151, 218, 201}.
RECT ScreenRectLocked(const Window& window) {
  RECT r = window.rect;
  if (auto parent = FindWindowLocked(window.parent)) {
    const POINT origin = ClientOriginLocked(*parent);
    r = RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
  }
  return r;
}

POINT ClientOriginLocked(const Window& window) {
  const RECT screen = ScreenRectLocked(window);
  const RECT frame = FrameOf(window.style);
  return POINT{screen.left + frame.left, screen.top + frame.top};
}

// The rect less the frame on both sides, clamped at 0 so a window smaller than its frame reports
// 0, not a negative size. Example: 800 by 600 with WS_OVERLAPPEDWINDOW gives 784 by 561.
POINT ClientSizeLocked(const Window& window) {
  const RECT frame = FrameOf(window.style);
  return POINT{std::max<LONG>(0, window.rect.right - window.rect.left - frame.left - frame.right),
               std::max<LONG>(0, window.rect.bottom - window.rect.top - frame.top - frame.bottom)};
}

template <class Read>
BOOL ReadRect(HWND hwnd, RECT* rect, Read read) {
  // A null rect fails before the lock is taken; `read` runs with the lock held.
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  if (!window) return FALSE;
  *rect = read(*window);
  return TRUE;
}

// The cbWndExtra bytes (DWLP_* of dialogs) at byte offset `index`.
bool ExtraFits(const Window& window, int index) {
  // All sizeof(LONG_PTR) bytes must lie inside `extra`. Example, with 8-byte values and a dialog's
  // 30 bytes: offset 16 fits (it ends at 24), but offset 24 does not (it ends at 32).
  return index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= window.extra.size();
}
LONG_PTR ReadExtra(const Window& window, int index) {
  LONG_PTR value;
  // memcpy because the byte offset need not be aligned for LONG_PTR.
  std::memcpy(&value, window.extra.data() + index, sizeof value);
  return value;
}

}  // namespace
}  // namespace winhost

using namespace winhost;

WINHOST_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                 int x, int y, int width, int height, HWND parent, HMENU menu,
                                 HINSTANCE instance, LPVOID param) {
  // FindClass locks on its own, so it runs before this function takes the lock.
  auto windowClass = FindClass(className);
  if (!windowClass) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->thread = CurrentQueue();
  window->windowClass = windowClass;
  window->proc = windowClass->proc;
  // WS_VISIBLE is held back and applied by ShowWindow at the end, so WM_SHOWWINDOW comes only
  // after WM_NCCREATE, WM_CREATE and WM_SIZE.
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  window->text = windowName ? windowName : L"";
  window->instance = instance;
  window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
  // CW_USEDEFAULT in `x` places the window at (0, 0) whatever `y` says. Negative sizes become 0.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = kDefaultWidth, height = kDefaultHeight;
  width = std::max(width, 0);
  height = std::max(height, 0);
  window->rect = RECT{x, y, x + width, y + height};
  POINT clientSize;
  {
    StateLock lock(StateMutex());
    // An unknown parent fails with ERROR_INVALID_WINDOW_HANDLE before anything is added to the
    // table.
    if (parent && !FindWindowOrFail(parent)) return nullptr;
    if (style & WS_CHILD) {
      if (!parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      window->parent = parent;
      // For a child, the `menu` argument is its control id, read back through GWLP_ID and
      // GetDlgItem.
      window->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parent) {
      // A top-level window is owned by the top-level window above `parent`.
      auto top = FindWindowLocked(parent);
      while (auto up = FindWindowLocked(top->parent)) top = up;
      window->owner = top->handle;
    }
    // The window gets its handle and enters the table before any message is sent, so its procedure
    // can already look it up.
    AddWindowLocked(window);
    clientSize = ClientSizeLocked(*window);
  }
  const HWND hwnd = window->handle;
  // The struct lives on this stack frame for both creation sends; its fields run cy, cx, y, x as
  // CREATESTRUCTW declares them.
  CREATESTRUCTW create{param, instance, menu, parent, height, width, y, x,
                       static_cast<LONG>(style), windowName, className, exStyle};
  const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
  // A zero from WM_NCCREATE or -1 from WM_CREATE aborts. The window is destroyed, so WM_DESTROY
  // and WM_NCDESTROY still reach its procedure, and the call returns null.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, createParam) ||
      SendMessageW(hwnd, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientSize.x, clientSize.y));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNORMAL);
  // A procedure may destroy the window during WM_SIZE or WM_SHOWWINDOW, and then the result is
  // null.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

WINHOST_API BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  {
    StateLock lock(StateMutex());
    auto window = FindWindowOrFail(hwnd);
    if (!window) return FALSE;
    // Only the owning thread may destroy a window. A second call made while destruction is under
    // way, such as from a WM_DESTROY handler, returns TRUE without sending the messages again.
    if (window->thread->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (window->destroying) return TRUE;
    window->destroying = true;
    // The window is hidden at once, so IsWindowVisible reports FALSE throughout teardown.
    window->style &= ~WS_VISIBLE;
    owned = OwnedWindowsLocked(hwnd, window->thread);
  }
  // Owned windows go before WM_DESTROY. Only those on this thread are listed, so each recursive
  // call passes the thread check. Owned windows of other threads just lose their owner on removal.
  for (HWND other : owned) DestroyWindow(other);
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    // Children are read after WM_DESTROY, because its handler may have created or destroyed some.
    StateLock lock(StateMutex());
    if (auto window = FindWindowLocked(hwnd)) children = window->children;
  }
  // A child of another thread is destroyed by its own thread.
  for (HWND child : children) SendWork(child, [child] { return LRESULT(DestroyWindow(child)); });
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  StateLock lock(StateMutex());
  // Removal comes last, so every message of the teardown still reaches the procedure. The window
  // may already be gone if a nested call removed it.
  if (auto window = FindWindowLocked(hwnd)) RemoveWindowLocked(window);
  return TRUE;
}

WINHOST_API BOOL IsWindow(HWND hwnd) {
  StateLock lock(StateMutex());
  return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

WINHOST_API BOOL IsWindowVisible(HWND hwnd) {
  StateLock lock(StateMutex());
  // A window counts as visible only when it and every ancestor carry WS_VISIBLE. The final lookup
  // makes an unknown handle, for which the loop never runs, give FALSE.
  for (auto window = FindWindowLocked(hwnd); window; window = FindWindowLocked(window->parent))
    if (!(window->style & WS_VISIBLE)) return FALSE;
  return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

WINHOST_API BOOL ShowWindow(HWND hwnd, int command) {
  const bool show = command != SW_HIDE;
  bool was;
  {
    StateLock lock(StateMutex());
    auto window = FindWindowOrFail(hwnd);
    if (!window) return FALSE;
    was = (window->style & WS_VISIBLE) != 0;
  }
  // No change sends no WM_SHOWWINDOW. Either way the previous visibility is returned.
  if (was == show) return was;
  SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
  StateLock lock(StateMutex());
  // The style changes after the message, so the procedure still sees the old visibility while it
  // handles WM_SHOWWINDOW. Nothing changes if the procedure destroyed the window meanwhile.
  if (auto window = FindWindowLocked(hwnd))
    window->style = show ? (window->style | WS_VISIBLE) : (window->style & ~WS_VISIBLE);
  return was;
}

WINHOST_API HWND GetParent(HWND hwnd) {
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  if (!window) return nullptr;
  return window->parent ? window->parent : window->owner;
}

WINHOST_API HWND GetWindow(HWND hwnd, UINT command) {
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  // Only GW_OWNER is answered; any other command gives null and sets no error code.
  if (!window || command != GW_OWNER) return nullptr;
  return window->owner;
}

WINHOST_API DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  if (!window) return 0;
  // The process id is the POSIX pid of the process.
  if (processId) *processId = static_cast<DWORD>(getpid());
  return window->thread->threadId;
}

WINHOST_API BOOL GetClientRect(HWND hwnd, RECT* rect) {
  return ReadRect(hwnd, rect, [](const Window& window) {
    const POINT size = ClientSizeLocked(window);
    return RECT{0, 0, size.x, size.y};
  });
}

WINHOST_API BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  return ReadRect(hwnd, rect, ScreenRectLocked);
}

// `repaint` is ignored. The new rect is stored in the parent's client coordinates, or on the
// screen for a top-level window.
WINHOST_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool moved, sized;
  POINT origin, size;
  {
    StateLock lock(StateMutex());
    auto window = FindWindowOrFail(hwnd);
    if (!window) return FALSE;
    const RECT old = window->rect;
    window->rect = RECT{x, y, x + width, y + height};
    moved = old.left != x || old.top != y;
    sized = old.right - old.left != width || old.bottom - old.top != height;
    // WM_MOVE carries the client origin in the parent's client area (the screen at the top).
    const RECT frame = FrameOf(window->style);
    // Example: moving a WS_OVERLAPPEDWINDOW to (50, 40) sends WM_MOVE with (58, 71), that is, the
    // position plus the frame's left and top.
    origin = POINT{x + frame.left, y + frame.top};
    size = ClientSizeLocked(*window);
  }
  // Both messages go out after the lock is released, so their handlers may call back in. A call
  // that changes nothing sends neither.
  if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (sized) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.x, size.y));
  return TRUE;
}

WINHOST_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through the window's procedure, so a replaced procedure can refuse or alter it.
  // A null text is sent as an empty string.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE
                                                                                         : FALSE;
}

// The text is read directly, also for windows of other threads.
WINHOST_API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  // A null buffer or a size of 0 or less returns 0 without writing. Example: text "Hello" with
  // size 4 gives "Hel" and returns 3.
  if (!buffer || size <= 0) return 0;
  buffer[0] = L'\0';
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  if (!window) return 0;
  const size_t n = std::min(window->text.size(), static_cast<size_t>(size - 1));
  std::copy_n(window->text.data(), n, buffer);
  buffer[n] = L'\0';
  return static_cast<int>(n);
}

WINHOST_API int GetWindowTextLengthW(HWND hwnd) {
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  return window ? static_cast<int>(window->text.size()) : 0;
}

WINHOST_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  if (!window) return 0;
  // Stores `value` converted to the field's own type (DWORD for the styles) and returns the old
  // value widened to LONG_PTR.
  const auto swap = [value](auto& field) {
    const LONG_PTR old = static_cast<LONG_PTR>(field);
    field = static_cast<std::remove_reference_t<decltype(field)>>(value);
    return old;
  };
  switch (index) {
    // The procedure and instance are pointer fields, so they take reinterpret_cast instead of
    // `swap`.
    case GWLP_WNDPROC: {
      const LONG_PTR old = reinterpret_cast<LONG_PTR>(window->proc);
      window->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    }
    case GWLP_HINSTANCE: {
      const LONG_PTR old = reinterpret_cast<LONG_PTR>(window->instance);
      window->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    }
    case GWLP_ID: return swap(window->id);
    case GWL_STYLE: return swap(window->style);
    case GWL_EXSTYLE: return swap(window->exStyle);
    case GWLP_USERDATA: return swap(window->userData);
  }
  // Other indexes address the cbWndExtra bytes, such as DWLP_USER (16) of a dialog.
  // GWLP_HWNDPARENT is not among the cases here, and since it is negative it fails with
  // ERROR_INVALID_INDEX.
  if (ExtraFits(*window, index)) {
    const LONG_PTR old = ReadExtra(*window, index);
    std::memcpy(window->extra.data() + index, &value, sizeof value);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

WINHOST_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  if (!window) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
    case GWLP_ID: return window->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_USERDATA: return window->userData;
  }
  if (ExtraFits(*window, index)) return ReadExtra(*window, index);
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

WINHOST_API LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // These cases run without the lock, because they send messages or destroy windows. The ones
  // below change window state under the lock and call nothing back.
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are ignored when matching SC_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
  }
  StateLock lock(StateMutex());
  auto window = FindWindowLocked(hwnd);
  if (!window) return 0;
  switch (message) {
    case WM_SETTEXT:
      window->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam is the buffer's length in characters, NUL included, so at most wParam - 1
      // characters are copied.
      const size_t n = std::min(window->text.size(), static_cast<size_t>(wParam - 1));
      std::copy_n(window->text.data(), n, buffer);
      buffer[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_SETICON: {
      // Any wParam other than ICON_BIG sets or reads the small icon.
      HICON& icon = wParam == ICON_BIG ? window->iconBig : window->iconSmall;
      const HICON old = icon;
      icon = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->iconBig : window->iconSmall);
  }
  return 0;
}

WINHOST_C_API int WinHost_UserClose(void* target) {
  const HWND hwnd = static_cast<HWND>(target);
  // Returns 1 once the action is queued. The close runs later on the window's own thread as
  // WM_SYSCOMMAND SC_CLOSE, which DefWindowProcW turns into WM_CLOSE and then DestroyWindow,
  // unless the procedure handles it first.
  return QueueInput(hwnd, [hwnd] { SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }) ? 1 : 0;
}

WINHOST_C_API int WinHost_UserResize(void* target, int width, int height) {
  const HWND hwnd = static_cast<HWND>(target);
  return QueueInput(hwnd,
                    [hwnd, width, height] {
                      RECT at{};
                      {
                        StateLock lock(StateMutex());
                        // The position is read when the action runs, not when it is queued. If the
                        // window is gone by then, MoveWindow fails on the unknown handle.
                        if (auto window = FindWindowLocked(hwnd)) at = window->rect;
                      }
                      MoveWindow(hwnd, at.left, at.top, width, height, TRUE);
                    })
             ? 1
             : 0;
}
