#pragma once
#include <string>
#include <string_view>

namespace ostrivel {

// Load address of the shared object (or program) that holds `address`; null if none.
void* ModuleBaseOf(const void* address);
// Path the module holding `address` was loaded from; the program's path for null.
std::string ModulePathOf(const void* address);

// Where a folder named exactly `folder` first stands in `path`: at its start or after a separator,
// and followed by a separator. npos when no folder of the path bears that whole name.
size_t FindFolderName(std::string_view path, std::string_view folder);
size_t FindFolderName(std::wstring_view path, std::wstring_view folder);

}  // namespace ostrivel
