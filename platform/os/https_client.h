#pragma once
// The one setup of every HTTPS client of the libraries: verified certificates
// and the time-outs of the settings.
#include <httplib.h>

namespace ostrivel {

// Verifies the server against the configured roots (OSTRIVEL_CA_BUNDLE, else
// the system's), applies the connect, read and write time-outs, keeps no
// connection open and follows no redirect by itself: callers decide where a
// redirect may lead.
void ConfigureHttpsClient(httplib::Client& client);

}  // namespace ostrivel
