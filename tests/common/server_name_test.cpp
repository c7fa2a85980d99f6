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

TEST(ServerName, OneTrailingDotNamesTheSameHost) {
  TrustedCa trusted;
  // Served on 127.0.0.1; every client connects there and checks the name it is given.
  testsupport::ServiceStandIn server(trusted.ca.IssueServerCert("service.test", "DNS:service.test"));
  server.SetDefault({200, "served"});
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"service.test", true},
      {"service.test.", true},
      {"SERVICE.Test.", true},
      {"service.test..", false},
      {".", false},
      {"service.", false},
      {"other.test.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Client client("https://127.0.0.1:" + std::to_string(server.port()));
    ostrivel::ConfigureHttpsClient(client, c.name);
    const auto reply = client.Get("/");
    EXPECT_EQ(reply && reply->body == "served", c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(ostrivel::CertificateError(client), X509_V_ERR_HOSTNAME_MISMATCH);
    }

    const auto context = qcloud_cos::TlsContextFor(qcloud_cos::TlsParams(trusted.path.string()), c.name);
    ASSERT_TRUE(context);
    bool shook = false;
    try {
      Poco::Net::SecureStreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", server.port()), c.name, context);
      socket.completeHandshake();
      shook = true;
    } catch (const Poco::Exception&) {
    }
    EXPECT_EQ(shook, c.accepted);
  }
}

}  // namespace
