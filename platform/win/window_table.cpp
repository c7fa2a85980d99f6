// The window table and the window classes: handles, lookups, class data, stock icons.
#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "window_state.h"
#include "winhost_control.h"

namespace winhost {
namespace {

// Atom of the built-in "#32770" class. It is the same value as WC_DIALOG, so MAKEINTATOM(0x8002)
// finds the dialog class by atom.
constexpr ATOM kDialogAtom = 0x8002;

// Only ASCII A to Z are folded to lower case, so "BUTTON" and "button" share a key, while every
// other character must match exactly.
std::wstring ClassKey(const std::wstring& name) {
  std::wstring key = name;
  for (wchar_t& c : key)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return key;
}

struct Table {
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  // Each new window takes this value, and AddWindowLocked then adds 2. So handles are never null
  // and are not handed out twice while the counter grows.
  uintptr_t nextHandle = 0x10010;
  std::unordered_map<std::wstring, std::shared_ptr<WindowClass>> classes;  // by ClassKey
  ATOM nextAtom = 0xC000;
};

std::shared_ptr<WindowClass> BuiltIn(const wchar_t* name, ATOM atom, WNDPROC proc, int extra) {
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = atom;
  c->proc = proc;
  c->windowExtra = extra;
  return c;
}

Table& TheTable() {
  // Never destroyed: windows may be looked up while the process winds down.
  static Table* table = [] {
    auto* t = new Table;
    // The dialog class runs DefDlgProcW and reserves DLGWINDOWEXTRA bytes for the DWLP_* slots.
    // The control classes get only DefWindowProcW.
    for (auto c : {BuiltIn(L"#32770", kDialogAtom, DefDlgProcW, DLGWINDOWEXTRA),
                   BuiltIn(L"Button", 0xC001, DefWindowProcW, 0),
                   BuiltIn(L"Edit", 0xC002, DefWindowProcW, 0),
                   BuiltIn(L"Static", 0xC003, DefWindowProcW, 0),
                   BuiltIn(L"ListBox", 0xC004, DefWindowProcW, 0),
                   BuiltIn(L"ScrollBar", 0xC005, DefWindowProcW, 0),
                   BuiltIn(L"ComboBox", 0xC006, DefWindowProcW, 0)})
      t->classes[ClassKey(c->name)] = c;
    // Registered classes start at 0xC010, above the built-in atoms 0xC001 to 0xC006, so
    // RegisterClassExW never returns an atom a built-in already has.
    t->nextAtom = 0xC010;
    return t;
  }();
  return *table;
}

}  // namespace

// The mutex is allocated once and never freed, like the table, so it can still be locked while
// static objects are being destroyed.
std::mutex& StateMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// The caller must hold StateMutex. A null handle gives null without a lookup.
std::shared_ptr<Window> FindWindowLocked(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& windows = TheTable().windows;
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> FindWindowOrFail(HWND hwnd) {
  auto window = FindWindowLocked(hwnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

void AddWindowLocked(const std::shared_ptr<Window>& window) {
  Table& table = TheTable();
  // Example: the first window gets 0x10010 and the second 0x10012. A parent that is not in the
  // table is skipped, so the window is still added with no children entry.
  window->handle = reinterpret_cast<HWND>(table.nextHandle);
  table.nextHandle += 2;
  table.windows[window->handle] = window;
  if (auto parent = FindWindowLocked(window->parent)) parent->children.push_back(window->handle);
}

void RemoveWindowLocked(const std::shared_ptr<Window>& window) {
  Table& table = TheTable();
  const HWND hwnd = window->handle;
  // The window is erased first, so the owner-clearing loop below no longer visits it. Windows it
  // owned lose their owner here; they are not destroyed.
  table.windows.erase(hwnd);
  if (auto parent = FindWindowLocked(window->parent)) std::erase(parent->children, hwnd);
  for (auto& [handle, other] : table.windows)
    if (other->owner == hwnd) other->owner = nullptr;
  // Senders still waiting on this window get 0, as from a window that is gone.
  auto& sent = window->thread->sent;
  // Each sender waiting on this handle is marked done and woken, and its result keeps the value
  // already stored in it, 0 unless something set it. The item leaves the owner thread's sent
  // queue.
  for (auto it = sent.begin(); it != sent.end();) {
    if ((*it)->hwnd != hwnd) {
      ++it;
      continue;
    }
    (*it)->done = true;
    (*it)->sender->wake.notify_all();
    it = sent.erase(it);
  }
  // Messages posted to the removed handle are dropped from its thread's queue.
  std::erase_if(window->thread->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

std::vector<HWND> OwnedWindowsLocked(HWND owner, const std::shared_ptr<ThreadQueue>& thread) {
  std::vector<HWND> owned;
  for (auto& [handle, window] : TheTable().windows)
    if (window->owner == owner && window->thread == thread) owned.push_back(handle);
  return owned;
}

// Windows are collected first and removed afterwards, because RemoveWindowLocked erases from the
// map being iterated.
void RemoveWindowsOfThreadLocked(const std::shared_ptr<ThreadQueue>& thread) {
  std::vector<std::shared_ptr<Window>> gone;
  for (auto& [handle, window] : TheTable().windows)
    if (window->thread == thread) gone.push_back(window);
  // Their children go with them, also those of other threads.
  for (size_t i = 0; i < gone.size(); ++i)
    for (HWND child : gone[i]->children)
      if (auto window = FindWindowLocked(child); window && window->thread != thread) gone.push_back(window);
  // `gone` grows while the loop above walks it by index, so children of children on other threads
  // are picked up as well. Children on `thread` itself were already listed by the first loop.
  for (auto& window : gone) RemoveWindowLocked(window);
}

// The caption counts only when both WS_CAPTION bits are set. Example: WS_OVERLAPPEDWINDOW has
// WS_THICKFRAME and the full caption, so border 8 and caption 23 give {8, 31, 8, 8}.
RECT FrameOf(DWORD style) {
  const LONG border = (style & WS_THICKFRAME) ? 8 : (style & WS_DLGFRAME) ? 3 : (style & WS_BORDER) ? 1 : 0;
  const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? 23 : 0;
  return RECT{border, border + caption, border, border};
}

std::shared_ptr<const WindowClass> FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  // FindClass takes the lock itself, so callers must not already hold it.
  StateLock lock(StateMutex());
  Table& table = TheTable();
  // A numeric name is matched against the atoms of built-in and registered classes alike, by a
  // linear scan.
  if (IS_INTRESOURCE(name)) {
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (auto& [key, c] : table.classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  auto it = table.classes.find(ClassKey(name));
  return it == table.classes.end() ? nullptr : it->second;
}

}  // namespace winhost

using namespace winhost;

WINHOST_API ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // Rejects, with ERROR_INVALID_PARAMETER, a wrong cbSize, a numeric or empty name, a missing
  // procedure, and cbWndExtra outside 0 to 0x10000. The class is built before locking.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName ||
      IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName || !wc->lpfnWndProc ||
      wc->cbWndExtra < 0 || wc->cbWndExtra > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->windowExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  StateLock lock(StateMutex());
  Table& table = TheTable();
  const std::wstring key = ClassKey(c->name);
  // The duplicate check uses ClassKey and covers the built-ins too, so registering "button" fails.
  if (table.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // The first successful registration returns 0xC010 and the next 0xC011.
  c->atom = table.nextAtom++;
  table.classes[key] = c;
  return c->atom;
}

WINHOST_API HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  // The stock icons (IDI_APPLICATION 32512 to IDI_SHIELD 32518), each one handle.
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // Any non-null module fails, even with a stock id, as does a name given as text.
  if (module || !IS_INTRESOURCE(name) || id < 32512 || id > 32518) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The handle is 0x20000 plus the id, so each stock id always gives the same handle:
  // IDI_APPLICATION gives 0x27F00.
  return reinterpret_cast<HICON>(0x20000 + id);
}

WINHOST_API ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  StateLock lock(StateMutex());
  auto window = FindWindowOrFail(hwnd);
  if (!window) return 0;
  // Values come from the class as registered. A procedure set on the window with SetWindowLongPtrW
  // does not change GCLP_WNDPROC.
  const WindowClass& c = *window->windowClass;
  switch (index) {
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.windowExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

WINHOST_C_API int WinHost_WindowCount(void) {
  StateLock lock(StateMutex());
  // The count covers every window in the table: children, dialogs and the windows of all threads.
  return static_cast<int>(TheTable().windows.size());
}
