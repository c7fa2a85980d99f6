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
  // A server certificate with this subject common name and these subject alternative names
  // (OpenSSL's text form, "" for none); by default for 127.0.0.1 and localhost.
  KeyAndCert IssueServerCert(const char* commonName = "127.0.0.1",
                             const char* altNames = "IP:127.0.0.1,DNS:localhost") const;
  // A self-signed server certificate that this CA did not sign.
  static KeyAndCert SelfSigned();
  // Writes the CA certificate as PEM; returns the path.
  std::string WritePem(const std::string& path) const;

 private:
  KeyAndCert ca_;
};

// How every HTTPS client of the product is tested for the server's name: certificates of one CA,
// each served to a client that asks for `host`. Only the subject alternative names count.
struct NameCheckCase {
  const char* what;
  const char* commonName;
  const char* altNames;  // "" for none
  const char* host;      // "localhost" or "127.0.0.1", both this machine
  bool accepted;
};
inline constexpr NameCheckCase kNameCheckCases[] = {
    {"DNS name in the alternative names", "localhost", "DNS:localhost", "localhost", true},
    {"DNS name, asked by address", "localhost", "DNS:localhost", "127.0.0.1", false},
    {"alternative names name another host, the common name ours", "127.0.0.1", "DNS:other.example", "127.0.0.1",
     false},
    {"alternative names name another address, the common name ours", "127.0.0.1", "IP:10.9.9.9", "127.0.0.1",
     false},
    // As browsers do: without alternative names the common name is not taken instead.
    {"no alternative names, the common name ours", "localhost", "", "localhost", false},
    {"address in the alternative names", "ostrivel test server", "IP:127.0.0.1", "127.0.0.1", true},
    {"address, asked by DNS name", "ostrivel test server", "IP:127.0.0.1", "localhost", false},
};

}  // namespace testsupport
