#pragma once
#include <string>
#include <string_view>

namespace ostrivel {

// Load address of the shared object (or program) that holds `address`; null if none.
void* ModuleBaseOf(const void* address);
// Path the module holding `address` was loaded from, as GetModuleFileNameW gives it: absolute, with
// ".", ".." and doubled separators resolved by the text alone (links are not resolved); the
// program's path for null.
std::string ModulePathOf(const void* address);
// Fixes, for the module holding `address`, the path that ModulePathOf gives from now on to what it
// is now, as Windows fixes a module's path when it loads it: a module loaded by a relative path keeps
// the folder that was current then, whatever folder becomes current later. Called at its load.
void FixModulePath(const void* address);
// Forgets the fixed path again; called when the module unloads.
void ForgetModulePath(const void* address);
// The name the loader holds that module under, as it was loaded: what asks the loader for the same
// module again (dlopen with RTLD_NOLOAD), whatever a ".." after a link makes of the path's text.
std::string ModuleLoadNameOf(const void* address);

// Where a folder named exactly `folder` first stands in `path`: at its start or after a separator,
// and followed by a separator. npos when no folder of the path bears that whole name.
size_t FindFolderName(std::string_view path, std::string_view folder);
size_t FindFolderName(std::wstring_view path, std::wstring_view folder);

}  // namespace ostrivel
