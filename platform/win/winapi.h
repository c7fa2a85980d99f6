#pragma once
// Stand-in for <windows.h>: the Win32 names the product calls, implemented
// over POSIX by libwinhost.so.
#include <cstdint>

using BOOL = int;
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

// Length copied (without the NUL); a path that does not fit is cut to size-1
// characters and a NUL, and the call returns size.
WINHOST_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
WINHOST_API BOOL DisableThreadLibraryCalls(HMODULE module);
// Opens a URL (verb "open") with the configured opener; returns a value above 32 on success.
WINHOST_API HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                    LPCWSTR directory, int show);
// The module (load address) that holds `address`.
WINHOST_API HMODULE WinhostModuleOf(const void* address);

// Runs the module's DllMain at load (process attach) and unload (process
// detach), as the Windows loader does. Use once per module, at namespace scope.
#define WINHOST_DLL_ENTRY(DllMainFn)                                                   \
  namespace {                                                                          \
  __attribute__((constructor)) void WinhostProcessAttach() {                           \
    DllMainFn(WinhostModuleOf(reinterpret_cast<const void*>(&WinhostProcessAttach)),   \
              DLL_PROCESS_ATTACH, nullptr);                                            \
  }                                                                                    \
  __attribute__((destructor)) void WinhostProcessDetach() {                            \
    DllMainFn(WinhostModuleOf(reinterpret_cast<const void*>(&WinhostProcessDetach)),   \
              DLL_PROCESS_DETACH, nullptr);                                            \
  }                                                                                    \
  }
