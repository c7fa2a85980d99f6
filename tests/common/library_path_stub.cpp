/*
 * Supplies GetLibraryPath from the settable g_libraryPath, copying at most size-1 wide characters
 * plus a terminator and returning the count copied.
 */
#include "library_path_stub.h"

#include <algorithm>

#include "session_cookie.h"

std::wstring g_libraryPath = L"/nowhere/lib.so";

int ostrivel::GetLibraryPath(wchar_t* buffer, int size) {
  const auto n = std::min<size_t>(g_libraryPath.size(), static_cast<size_t>(size) - 1);
  std::copy_n(g_libraryPath.data(), n, buffer);
  buffer[n] = L'\0';
  return static_cast<int>(n);
}
