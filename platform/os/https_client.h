#pragma once
// The one setup of every HTTPS client of the libraries: verified certificates
// and the time-outs of the settings.
#include <httplib.h>

#include <string_view>

namespace ostrivel {

// Has OpenSSL verify the server during the handshake: its chain against the
// configured roots (OSTRIVEL_CA_BUNDLE, else the system's) and its name against
// `host` ("name", "name:port", "[v6]:port"): a DNS name of the certificate's
// subject alternative names, or one of its IP addresses for a host that is an
// address; the subject's common name never counts. Applies the connect, read
// and write time-outs, keeps no connection open and follows no redirect by
// itself: callers decide where a redirect may lead.
void ConfigureHttpsClient(httplib::Client& client, std::string_view host);

// The X509_V_ERR_ code of the first certificate check that failed in the
// client's handshakes; 0 when none failed.
long CertificateError(const httplib::Client& client);

}  // namespace ostrivel
