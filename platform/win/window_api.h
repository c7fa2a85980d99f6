#pragma once
// Windows, dialogs, message queues and message boxes of the Win32 stand-in
// (included by winapi.h).
//
// As on Windows: a window belongs to the thread that created it, and only
// that thread runs its window procedure. SendMessageW from another thread
// waits until the owner handles the message in GetMessageW, PeekMessageW or
// MsgWaitForMultipleObjects + PeekMessageW, or in a SendMessageW of its own;
// a thread that owns windows must pump its queue.

using LONG = int32_t;
using ATOM = WORD;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HMENU__;
using HMENU = HMENU__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// A class named by number instead of by text.
#define MAKEINTATOM(i) MAKEINTRESOURCEW(i)
#define LOWORD(l) (static_cast<WORD>(static_cast<ULONG_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<ULONG_PTR>(l) >> 16) & 0xffff))
#define MAKELPARAM(lo, hi) \
  (static_cast<LPARAM>(static_cast<DWORD>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16))))
#define MAKEWPARAM(lo, hi) (static_cast<WPARAM>(static_cast<DWORD>(MAKELPARAM(lo, hi))))

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;
constexpr WORD BN_CLICKED = 0;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Window and class data.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 30;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;
constexpr int GCLP_HICONSM = -34;
constexpr UINT GW_OWNER = 4;
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
// The dialog class.
#define WC_DIALOG MAKEINTATOM(0x8002)

// Message boxes.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_ICONERROR = 0x10;

// Queues.
constexpr UINT PM_NOREMOVE = 0x0;
constexpr UINT PM_REMOVE = 0x1;
constexpr DWORD QS_ALLINPUT = 0x04FF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Error codes of GetLastError.
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

WINHOST_API DWORD GetLastError(void);
WINHOST_API void SetLastError(DWORD error);
WINHOST_API DWORD GetCurrentThreadId(void);
// Waits `milliseconds` (recorded: see WinHost_SleepCount).
WINHOST_API void Sleep(DWORD milliseconds);

// ---- Window classes and windows ---------------------------------------------

// Class names are process-wide and compared without regard to ASCII case.
WINHOST_API ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// Only the stock icons of a null module exist here.
WINHOST_API HICON LoadIconW(HINSTANCE module, LPCWSTR name);
WINHOST_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                 DWORD style, int x, int y, int width, int height, HWND parent,
                                 HMENU menu, HINSTANCE instance, LPVOID param);
// Only the owning thread may destroy a window. Owned windows go first; then
// WM_DESTROY to the window and each child, WM_NCDESTROY after its children.
WINHOST_API BOOL DestroyWindow(HWND hwnd);
WINHOST_API BOOL IsWindow(HWND hwnd);
WINHOST_API BOOL IsWindowVisible(HWND hwnd);
// SW_HIDE (0) hides, any other command shows; the previous visibility.
WINHOST_API BOOL ShowWindow(HWND hwnd, int command);
WINHOST_API HWND GetParent(HWND hwnd);
WINHOST_API HWND GetWindow(HWND hwnd, UINT command);
WINHOST_API DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
// Client rectangle: 0, 0, client width, client height.
WINHOST_API BOOL GetClientRect(HWND hwnd, RECT* rect);
// Window rectangle in screen coordinates.
WINHOST_API BOOL GetWindowRect(HWND hwnd, RECT* rect);
// Position in the parent's client area (the screen for top-level windows);
// WM_MOVE and WM_SIZE follow when position or size changed.
WINHOST_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
WINHOST_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
WINHOST_API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
WINHOST_API int GetWindowTextLengthW(HWND hwnd);
WINHOST_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
WINHOST_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
WINHOST_API ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
// WM_CLOSE destroys, WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE, texts and icons
// are kept; everything else gives 0.
WINHOST_API LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Messages -----------------------------------------------------------------

WINHOST_API LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A null window posts to the calling thread.
WINHOST_API BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINHOST_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
WINHOST_API void PostQuitMessage(int exitCode);
// 0 for WM_QUIT, -1 for an unknown window filter, else non-zero.
WINHOST_API BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
WINHOST_API BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
WINHOST_API BOOL TranslateMessage(const MSG* msg);
WINHOST_API LRESULT DispatchMessageW(const MSG* msg);
// Only `count` 0 (no handles) is offered: waits until the calling thread's
// queue holds something or the time is up (WAIT_OBJECT_0 or WAIT_TIMEOUT).
WINHOST_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                            DWORD milliseconds, DWORD wakeMask);

// ---- Dialogs ------------------------------------------------------------------

// A modeless dialog from dialog template `name` (a number) of `module`'s
// compiled resources; WM_INITDIALOG (lParam = `param`) has been handled when
// it returns. Null when the template is missing or creation failed.
WINHOST_API HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc,
                                    LPARAM param);
// The window procedure of dialogs: the dialog procedure first, then the defaults.
WINHOST_API LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Marks the dialog ended and hides it; a modeless dialog stays until destroyed.
WINHOST_API BOOL EndDialog(HWND hwnd, INT_PTR result);
// Dispatches `msg` when it is meant for the dialog or one of its controls.
WINHOST_API BOOL IsDialogMessageW(HWND dialog, MSG* msg);
WINHOST_API HWND GetDlgItem(HWND dialog, int id);

// Recorded and written to standard error, then modal: the calling thread pumps
// its messages (sent, posted, user actions) until a button is pressed
// (winhost_control.h); returns that button, 0 when the owner is not a window
// or was destroyed meanwhile, or for an unknown type.
WINHOST_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
