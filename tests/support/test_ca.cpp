/*
 * Builds an in-memory certificate authority and server certificates with OpenSSL for tests of
 * HTTPS name checks. Every key is a fresh P-256 key, and NewCert builds all certificates: a CA
 * when altNames is null, otherwise a server certificate signed by the given issuer, or by itself
 * when there is none. NextSerial gives each certificate of the process its own serial number.
 * WritePem exports only the CA certificate, for clients that must trust it.
 */
#include "test_ca.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace testsupport {
namespace {

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  // Throws rather than returning null, so callers never build a certificate around a missing key.
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  // No configuration database is used, so the extension values must be complete literal strings.
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("extension failed");
  // X509_add_ext takes its own copy, so the local extension is freed below.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A CA certificate when `altNames` is null; a server certificate otherwise.
CertPtr NewCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, const char* altNames,
                long serial) {
  CertPtr cert(X509_new());
  // Version numbers count from zero, so 2 means an X.509 v3 certificate; the extensions added
  // below need v3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from one hour ago until seven days ahead, which tolerates small clock differences
  // between test processes.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  // Without an issuer the certificate names and signs itself, so its issuer name equals its
  // subject.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (!altNames) {
    AddExt(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExt(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
    // An empty altNames gives a server certificate with no subject alternative name at all, which
    // the name-check cases use to show that the common name alone is refused.
    if (*altNames) AddExt(cert.get(), signer, NID_subject_alt_name, altNames);
    AddExt(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  // Signs with the issuer's key when there is one, otherwise with the certificate's own key, using
  // SHA-256.
  if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
    throw std::runtime_error("signing failed");
  return cert;
}

// Every certificate of the process has a serial number of its own.
long NextSerial() {
  // Atomic, so certificates made on different threads never share a serial.
  static std::atomic<long> serial{1};
  return serial++;
}

}  // namespace

TestCa::TestCa() {
  ca_.key = NewKey();
  ca_.cert = NewCert(ca_.key.get(), "ostrivel test CA", nullptr, nullptr, nullptr, NextSerial());
}

KeyAndCert TestCa::IssueServerCert(const char* commonName, const char* altNames) const {
  KeyAndCert kc;
  kc.key = NewKey();
  // A null altNames becomes "" here because a null value would make NewCert build a CA
  // certificate.
  kc.cert = NewCert(kc.key.get(), commonName, ca_.cert.get(), ca_.key.get(), altNames ? altNames : "", NextSerial());
  return kc;
}

KeyAndCert TestCa::SelfSigned() {
  KeyAndCert kc;
  kc.key = NewKey();
  kc.cert = NewCert(kc.key.get(), "127.0.0.1", nullptr, nullptr, "IP:127.0.0.1,DNS:localhost", NextSerial());
  return kc;
}

std::string TestCa::WritePem(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw std::runtime_error("cannot write " + path);
  PEM_write_X509(f, ca_.cert.get());
  std::fclose(f);
  // Returns the path it was given so that a call can sit inside an expression.
  return path;
}

}  // namespace testsupport
