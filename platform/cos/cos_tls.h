#pragma once
// The TLS side of the kit's HTTPS connections: verified chains, the host's name checked by OpenSSL.
#include <Poco/Net/Context.h>

#include <string>

namespace qcloud_cos {

// Chains verified strictly against `caBundle`, or the system's roots when it is empty.
Poco::Net::Context::Params TlsParams(const std::string& caBundle);

// A client context for connections to `host` (as the URL names it): the name is checked in the
// handshake against the certificate's alternative names; null when it cannot be checked. Throws
// Poco::Exception when the roots cannot be loaded.
Poco::Net::Context::Ptr TlsContextFor(const Poco::Net::Context::Params& params, const std::string& host);

}  // namespace qcloud_cos
