/*
 * Maps a few Win32 module and shell calls onto the Linux dynamic loader. A module handle is the
 * base of the shared object that holds an address, and a module's file name comes from the module
 * path records. The load and unload hooks update those records before they return the handle.
 * ShellExecuteW hands a file or URL to OpenUrl.
 */
#include "winapi.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <string>

#include "module_path.h"
#include "text.h"
#include "url_opener.h"

WINHOST_API HMODULE WinhostModuleOf(const void* address) {
  return static_cast<HMODULE>(ostrivel::ModuleBaseOf(address));
}

WINHOST_API HMODULE WinhostModuleLoaded(const void* address) {
  ostrivel::FixModulePath(address);
  return WinhostModuleOf(address);
}

WINHOST_API HMODULE WinhostModuleUnloaded(const void* address) {
  ostrivel::ForgetModulePath(address);
  return WinhostModuleOf(address);
}

WINHOST_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const std::wstring path = ostrivel::WideFromUtf8(ostrivel::ModulePathOf(module));
  if (path.empty()) {
    buffer[0] = L'\0';
    return 0;
  }
  // A path that does not fit is cut to size - 1 characters plus the terminator, and size is
  // returned: with size 4 and the path /a/b/c, the buffer holds /a/ and the call returns 4.
  if (path.size() >= size) {
    std::copy_n(path.data(), size - 1, buffer);
    buffer[size - 1] = L'\0';
    return size;
  }
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = L'\0';
  return static_cast<DWORD>(path.size());
}

WINHOST_API BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

WINHOST_API HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  // Only the null name, which means the program itself, is resolved; any named module gives null.
  if (moduleName) return nullptr;
  // The first object the loader lists is the program; any address in its first segment names it.
  const void* inProgram = nullptr;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            *static_cast<const void**>(out) = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            break;
          }
        // Returning 1 stops the walk after the first object.
        return 1;
      },
      &inProgram);
  return WinhostModuleOf(inProgram);
}

WINHOST_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
  if (module) *module = nullptr;
  // Only lookup by address is supported, so moduleName is read as an address inside the module.
  if (!module || !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ||
      (flags & GET_MODULE_HANDLE_EX_FLAG_PIN && flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))
    return FALSE;
  const HMODULE found = WinhostModuleOf(moduleName);
  const std::string path = found ? ostrivel::ModuleLoadNameOf(moduleName) : std::string();
  if (path.empty()) return FALSE;
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    // One more reference to the loaded module; pinned, it never goes.
    const int pin = flags & GET_MODULE_HANDLE_EX_FLAG_PIN ? RTLD_NODELETE : 0;
    // RTLD_NOLOAD reopens only an object that is already loaded; on failure *module stays null
    // from the reset above.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | pin)) return FALSE;
  }
  *module = found;
  return TRUE;
}

WINHOST_API HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
  // SE_ERR_NOASSOC (31) for what only a real shell could do.
  auto* const failure = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(31));
  if (!file || (verb && std::wstring(verb) != L"open")) return failure;
  if (!ostrivel::OpenUrl(ostrivel::Utf8FromWide(file))) return failure;
  // Any value above 32 means success to ShellExecute callers.
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
}
