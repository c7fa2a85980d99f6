#pragma once
// Tests that link the service sources without a library of their own: the
// cookie reader takes this path as the library's file.
#include <string>

extern std::wstring g_libraryPath;
