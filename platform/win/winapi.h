#pragma once
// Stand-in for <windows.h>: the Win32 names the product calls, implemented
// over POSIX by libwinhost.so.
#include <cstdint>

#include "window_styles.h"

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPVOID = void*;
using HANDLE = void*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HWND__;
using HWND = HWND__*;
struct HACCEL__;
using HACCEL = HACCEL__*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define WINAPI
#define APIENTRY

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;
constexpr int SW_SHOWNORMAL = 1;
constexpr DWORD MAX_PATH = 260;

#define WINHOST_API extern "C" __attribute__((visibility("default")))

// ---- Resources of a module (its embedded compiled resource script) ----------

// A resource named by number instead of by text.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(r) ((reinterpret_cast<uintptr_t>(r) >> 16) == 0)

// One accelerator: key (a virtual key with FVIRTKEY, else a character), the
// modifier flags and the command it sends.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// String `id` of the module's string table, cut to size-1 characters and a
// NUL. Returns the characters copied, 0 when the string does not exist (or
// size is not positive: the read-only-pointer form is not offered). A null
// module is the program.
WINHOST_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
// Accelerator table `name` of the module; null when it has none. The table
// lives as long as the process.
WINHOST_API HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name);
// With a null `entries`: the table's length. Otherwise copies up to `count`
// entries and returns how many it copied; 0 for an unknown handle.
WINHOST_API int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count);

// Length copied (without the NUL); a path that does not fit is cut to size-1
// characters and a NUL, and the call returns size.
WINHOST_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
WINHOST_API BOOL DisableThreadLibraryCalls(HMODULE module);
// The program's own module for a null name; named modules are not looked up here (null).
WINHOST_API HMODULE GetModuleHandleW(LPCWSTR moduleName);
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
// With FROM_ADDRESS, the module that holds the address `moduleName`: PIN keeps it loaded until the
// process ends, whatever unloads it; without UNCHANGED_REFCOUNT it counts one more load. Names are
// not looked up here (FALSE).
WINHOST_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
// Opens a URL (verb "open") with the configured opener; returns a value above 32 on success.
WINHOST_API HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                    LPCWSTR directory, int show);
// The module (load address) that holds `address`.
WINHOST_API HMODULE WinhostModuleOf(const void* address);
// The loader's side of a module's load and unload: at load its path is fixed as
// GetModuleFileNameW gives it from then on (made absolute against the folder
// current then); at unload it is forgotten. Both return the module.
WINHOST_API HMODULE WinhostModuleLoaded(const void* address);
WINHOST_API HMODULE WinhostModuleUnloaded(const void* address);

// Runs the module's DllMain at load (process attach) and unload (process
// detach), as the Windows loader does. Use once per module, at namespace scope.
#define WINHOST_DLL_ENTRY(DllMainFn)                                                         \
  namespace {                                                                                \
  __attribute__((constructor)) void WinhostProcessAttach() {                                 \
    DllMainFn(WinhostModuleLoaded(reinterpret_cast<const void*>(&WinhostProcessAttach)),     \
              DLL_PROCESS_ATTACH, nullptr);                                                  \
  }                                                                                          \
  __attribute__((destructor)) void WinhostProcessDetach() {                                  \
    DllMainFn(WinhostModuleOf(reinterpret_cast<const void*>(&WinhostProcessDetach)),         \
              DLL_PROCESS_DETACH, nullptr);                                                  \
    WinhostModuleUnloaded(reinterpret_cast<const void*>(&WinhostProcessDetach));             \
  }                                                                                          \
  }

#include "window_api.h"
