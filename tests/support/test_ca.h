#pragma once
// A certificate authority made at test start, and server certificates it signs.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace testsupport {

struct KeyDeleter { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertDeleter { void operator()(X509* c) const { X509_free(c); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

struct KeyAndCert {
  KeyPtr key;
  CertPtr cert;
};

class TestCa {
 public:
  TestCa();
  // A server certificate for 127.0.0.1 and localhost.
  KeyAndCert IssueServerCert() const;
  // A self-signed server certificate that this CA did not sign.
  static KeyAndCert SelfSigned();
  // Writes the CA certificate as PEM; returns the path.
  std::string WritePem(const std::string& path) const;

 private:
  KeyAndCert ca_;
};

}  // namespace testsupport
