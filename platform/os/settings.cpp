/*
 * Builds the settings from environment variables, each with a built-in default, and keeps one copy
 * for the process behind Get. Text and Seconds both treat an unset or empty variable as if it were
 * missing, so an empty value never clears a default.
 */
#include "settings.h"

#include <charconv>
#include <cstdlib>

namespace ostrivel {
namespace {

std::string Text(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string(fallback);
}

// Only a whole positive decimal counts: "30" gives 30, while "30s", "-5", "0" or a number beyond
// int's range fail from_chars or the checks here, and the fallback is returned.
int Seconds(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  int value = 0;
  const char* end = v + std::char_traits<char>::length(v);
  auto [ptr, ec] = std::from_chars(v, end, value);
  if (ec != std::errc() || ptr != end || value <= 0) return fallback;
  return value;
}

}  // namespace

Settings Settings::FromEnvironment() {
  Settings s;
  s.hostProduction = Text("OSTRIVEL_HOST_PRODUCTION", "api.ostrivel.example");
  s.hostBeta = Text("OSTRIVEL_HOST_BETA", "beta.ostrivel.example");
  s.hostTest = Text("OSTRIVEL_HOST_TEST", "test.ostrivel.example");
  s.cookieDomain = Text("OSTRIVEL_COOKIE_DOMAIN", ".ostrivel.example");
  s.caBundle = Text("OSTRIVEL_CA_BUNDLE", "");
  s.connectTimeoutSeconds = Seconds("OSTRIVEL_CONNECT_TIMEOUT", 300);
  s.readTimeoutSeconds = Seconds("OSTRIVEL_READ_TIMEOUT", 300);
  s.writeTimeoutSeconds = Seconds("OSTRIVEL_WRITE_TIMEOUT", 5);
  s.cosEndpoint = Text("OSTRIVEL_COS_ENDPOINT", "https://{bucket}.cos.{region}.myqcloud.com");
  s.cosDebugFile = Text("OSTRIVEL_COS_DEBUG_FILE", "D:/cos-debug.txt");
  s.meshDebugFile = Text("OSTRIVEL_MESH_DEBUG_FILE", "D:/mesh-debug.txt");
  s.urlOpener = Text("OSTRIVEL_URL_OPENER", "xdg-open");
  return s;
}

const Settings& Settings::Get() {
  // A function-local static is built once, on the first call, safely even across threads; later
  // changes to the environment are never seen.
  static const Settings settings = FromEnvironment();
  return settings;
}

}  // namespace ostrivel
