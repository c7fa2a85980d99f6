#pragma once
#include <string>

namespace ostrivel {

// Load address of the shared object (or program) that holds `address`; null if none.
void* ModuleBaseOf(const void* address);
// Path the module holding `address` was loaded from; the program's path for null.
std::string ModulePathOf(const void* address);

}  // namespace ostrivel
