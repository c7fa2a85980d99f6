// Fuzzes the cookie file reader and the redaction of the cookie it gives.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "secret_redaction.h"
#include "session_cookie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream file(text);
  const std::string cookie = ostrivel::SessionCookieFrom(file, ".ostrivel.example");
  ostrivel::RedactSecrets(text, ostrivel::CookieSecrets(cookie));
  return 0;
}
