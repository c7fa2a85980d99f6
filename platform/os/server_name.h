#pragma once
// The server-name check of the TLS clients (cpp-httplib's and the object-storage kit's POCO).
#include <openssl/ssl.h>

#include <string_view>

namespace ostrivel {

// Has OpenSSL check, in every handshake made with `context`, that the server's certificate names
// `host` (no port, no brackets; one trailing dot is dropped, as browsers do): a DNS name of its
// subject alternative names, or one of its IP addresses when `host` is an address; the subject's
// common name never counts. False when the context could not be told, or `host` is no host name
// (an empty label: a leading dot, "a..b"), which must then trust no server.
bool CheckServerNameInHandshake(SSL_CTX* context, std::string_view host);

}  // namespace ostrivel
