// What the readers' libraries would provide: no library path here.
#include "session_cookie.h"

int ostrivel::GetLibraryPath(wchar_t* buffer, int size) {
  if (buffer && size > 0) buffer[0] = L'\0';
  return 0;
}
