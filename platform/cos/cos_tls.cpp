// The kit's TLS contexts: POCO for the connection, OpenSSL's check of the server's name.
#include "cos_tls.h"

#include "server_name.h"

namespace qcloud_cos {

Poco::Net::Context::Params TlsParams(const std::string& caBundle) {
  Poco::Net::Context::Params params;
  params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
  params.caLocation = caBundle;
  params.loadDefaultCAs = caBundle.empty();
  return params;
}

Poco::Net::Context::Ptr TlsContextFor(const Poco::Net::Context::Params& params, const std::string& host) {
  Poco::Net::Context::Ptr made = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
  // POCO's own check after the handshake would take the common name when no alternative name is
  // there, and refuse a name written with its trailing dot; OpenSSL's in the handshake takes the
  // alternative names only, and is the one that counts.
  made->enableExtendedCertificateVerification(false);
  if (!ostrivel::CheckServerNameInHandshake(made->sslContext(), host)) return nullptr;
  return made;
}

}  // namespace qcloud_cos
