// Host names with a trailing dot against the server's certificate, in real handshakes: the HTTPS
// client of service requests and page loads, and the object-storage kit's of uploads.
#include <Poco/Exception.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cos_tls.h"
#include "https_client.h"
#include "service_stand_in.h"

namespace {

// The test CA as the trusted roots of this process, removed again at the end.
struct TrustedCa {
  TrustedCa() {
    ca.WritePem(path.string());
    setenv("OSTRIVEL_CA_BUNDLE", path.c_str(), 1);  // before the settings are first read
  }
  ~TrustedCa() { std::filesystem::remove(path); }
  testsupport::TestCa ca;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("server-name-ca-" + std::to_string(getpid()) + ".pem");
};

// A name the certificate names matches with or without one trailing dot; a name with an empty label
// is no host name and lets no server in, before any handshake can take a leading dot for "any name
// below".
TEST(ServerName, OneTrailingDotNamesTheSameHostAndNoLabelIsEmpty) {
  TrustedCa trusted;
  // Served on 127.0.0.1; every client connects there and checks the name it is given.
  testsupport::ServiceStandIn server(
      trusted.ca.IssueServerCert("service.test", "DNS:service.test,DNS:*.service.test"));
  server.SetDefault({200, "served"});
  enum Outcome { kAccepted, kMismatch, kNoHostName };
  const struct {
    const char* name;
    Outcome outcome;
  } cases[] = {
      {"service.test", kAccepted},
      {"service.test.", kAccepted},
      {"SERVICE.Test.", kAccepted},
      {"www.service.test.", kAccepted},
      {"other.test.", kMismatch},
      {"service.", kMismatch},
      {"service.test..", kNoHostName},
      {".", kNoHostName},
      {".service.test", kNoHostName},
      {".service.test.", kNoHostName},
      {"..service.test", kNoHostName},
      {"www..service.test", kNoHostName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Client client("https://127.0.0.1:" + std::to_string(server.port()));
    ostrivel::ConfigureHttpsClient(client, c.name);
    const auto reply = client.Get("/");
    EXPECT_EQ(reply && reply->body == "served", c.outcome == kAccepted);
    if (c.outcome != kAccepted) {
      EXPECT_EQ(ostrivel::CertificateError(client),
                c.outcome == kMismatch ? X509_V_ERR_HOSTNAME_MISMATCH : X509_V_ERR_APPLICATION_VERIFICATION);
    }

    // The object-storage kit gets no context for a name that is no host name: no upload goes out.
    const auto context = qcloud_cos::TlsContextFor(qcloud_cos::TlsParams(trusted.path.string()), c.name);
    EXPECT_EQ(!context, c.outcome == kNoHostName);
    if (!context) continue;
    bool shook = false;
    try {
      Poco::Net::SecureStreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", server.port()), c.name, context);
      socket.completeHandshake();
      shook = true;
    } catch (const Poco::Exception&) {
    }
    EXPECT_EQ(shook, c.outcome == kAccepted);
  }
}

}  // namespace
