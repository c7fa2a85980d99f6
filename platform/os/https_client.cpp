// The one setup of every HTTPS client of the libraries.
#include "https_client.h"

#include "settings.h"

namespace ostrivel {

void ConfigureHttpsClient(httplib::Client& client) {
  const auto& settings = Settings::Get();
  client.enable_server_certificate_verification(true);
  if (!settings.caBundle.empty()) client.set_ca_cert_path(settings.caBundle.c_str());
  client.set_connection_timeout(settings.connectTimeoutSeconds, 0);
  client.set_read_timeout(settings.readTimeoutSeconds, 0);
  client.set_write_timeout(settings.writeTimeoutSeconds, 0);
  client.set_follow_location(false);
  client.set_keep_alive(false);
}

}  // namespace ostrivel
