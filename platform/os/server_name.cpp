// The server-name check: OpenSSL's own, on the context's verification parameters.
#include "server_name.h"

#include <arpa/inet.h>
#include <openssl/x509v3.h>

#include <string>

namespace ostrivel {

bool CheckServerNameInHandshake(SSL_CTX* context, std::string_view host) {
  X509_VERIFY_PARAM* param = context ? SSL_CTX_get0_param(context) : nullptr;
  std::string name(host);
  // One trailing dot names the same host in full; certificates name it without.
  if (!name.empty() && name.back() == '.') name.pop_back();
  // No label may be empty: OpenSSL would read a leading dot as "any name below".
  if (!param || name.empty() || name.front() == '.' || name.back() == '.' ||
      name.find("..") != std::string::npos || name.find('\0') != std::string::npos)
    return false;
  X509_VERIFY_PARAM_set_hostflags(param,
                                  X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  unsigned char address[16];
  const bool isAddress =
      inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
  return isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str()) == 1
                   : X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size()) == 1;
}

}  // namespace ostrivel
