#pragma once
// The start-up plug-in's module: its instance handle and its string table.
#include "winapi.h"

namespace ostrivel {

// The handle DllMain stored at process attach; null before.
HINSTANCE GupInstance();

// String `id` of this module's string table in a static buffer of 256 wide
// characters (a longer string is cut to 255 and a terminator); null before
// DllMain or for a missing string. Valid until the next call.
const wchar_t* LoadResourceString(int id);

}  // namespace ostrivel
