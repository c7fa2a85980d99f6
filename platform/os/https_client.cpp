// The one setup of every HTTPS client of the libraries. The HTTP library's own
// name check is left off: it falls back to the subject's common name when the
// alternative names do not match. OpenSSL checks chain and name instead.
#include "https_client.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstdint>
#include <string>

#include "server_name.h"
#include "settings.h"

namespace ostrivel {
namespace {

// Where a context keeps the first certificate error of its handshakes.
int ErrorSlot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

int RecordFailure(int ok, X509_STORE_CTX* store) {
  if (ok) return ok;
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  SSL_CTX* context = ssl ? SSL_get_SSL_CTX(ssl) : nullptr;
  if (context && ErrorSlot() >= 0 && !SSL_CTX_get_ex_data(context, ErrorSlot()))
    SSL_CTX_set_ex_data(context, ErrorSlot(),
                        reinterpret_cast<void*>(static_cast<intptr_t>(X509_STORE_CTX_get_error(store))));
  return ok;
}

int RefuseAll(int, X509_STORE_CTX* store) {
  X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return RecordFailure(0, store);
}

// The host of "name", "name:port" or "[v6]:port".
std::string HostName(std::string_view host) {
  if (!host.empty() && host.front() == '[') return std::string(host.substr(1, host.find(']') - 1));
  const auto colon = host.find(':');
  if (colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos)
    host = host.substr(0, colon);
  return std::string(host);
}

// False when the context cannot be told what to check.
bool VerifyInHandshake(SSL_CTX* context, const std::string& caBundle, const std::string& host) {
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, RecordFailure);
  // Roots that do not load leave none: every chain is then refused.
  if (caBundle.empty()) SSL_CTX_set_default_verify_paths(context);
  else SSL_CTX_load_verify_locations(context, caBundle.c_str(), nullptr);
  return CheckServerNameInHandshake(context, host);
}

}  // namespace

void ConfigureHttpsClient(httplib::Client& client, std::string_view host) {
  const auto& settings = Settings::Get();
  client.enable_server_certificate_verification(false);
  if (SSL_CTX* context = client.ssl_context()) {
    // A name that cannot be checked lets no server in.
    if (!VerifyInHandshake(context, settings.caBundle, HostName(host)))
      SSL_CTX_set_verify(context, SSL_VERIFY_PEER, RefuseAll);
  }
  client.set_connection_timeout(settings.connectTimeoutSeconds, 0);
  client.set_read_timeout(settings.readTimeoutSeconds, 0);
  client.set_write_timeout(settings.writeTimeoutSeconds, 0);
  client.set_follow_location(false);
  client.set_keep_alive(false);
}

long CertificateError(const httplib::Client& client) {
  SSL_CTX* context = client.ssl_context();
  if (!context || ErrorSlot() < 0) return 0;
  return static_cast<long>(reinterpret_cast<intptr_t>(SSL_CTX_get_ex_data(context, ErrorSlot())));
}

}  // namespace ostrivel
