// Page loads over cpp-httplib: cookies sent and stored at every hop, redirects followed by hand.
#include "page_fetch.h"

#include <httplib.h>
#include <openssl/x509_vfy.h>

#include "cef_base.h"
#include "https_client.h"

namespace cefhost {
namespace {

constexpr int kMaxRedirects = 20;

FetchResult Failure(cef_errorcode_t code, const char* text, const std::string& url) {
  FetchResult r;
  r.error = code;
  r.errorText = text;
  r.url = url;
  return r;
}

// A refused certificate: its name, or anything else about it (issuer, dates), as browsers tell them apart.
FetchResult CertificateFailure(long error, const std::string& url) {
  if (error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH)
    return Failure(ERR_CERT_COMMON_NAME_INVALID, "ERR_CERT_COMMON_NAME_INVALID", url);
  return Failure(ERR_CERT_AUTHORITY_INVALID, "ERR_CERT_AUTHORITY_INVALID", url);
}

FetchResult FromError(httplib::Error e, long certificateError, const std::string& url) {
  if (certificateError) return CertificateFailure(certificateError, url);
  switch (e) {
    case httplib::Error::Connection: return Failure(ERR_CONNECTION_REFUSED, "ERR_CONNECTION_REFUSED", url);
    case httplib::Error::ConnectionTimeout: return Failure(ERR_TIMED_OUT, "ERR_TIMED_OUT", url);
    case httplib::Error::SSLServerVerification: return CertificateFailure(0, url);
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts: return Failure(ERR_SSL_PROTOCOL_ERROR, "ERR_SSL_PROTOCOL_ERROR", url);
    case httplib::Error::Read: return Failure(ERR_EMPTY_RESPONSE, "ERR_EMPTY_RESPONSE", url);
    default: return Failure(ERR_FAILED, "ERR_FAILED", url);
  }
}

}  // namespace

FetchResult FetchPage(const std::string& start, CookieStore& cookies) {
  auto url = ParseUrl(start);
  if (!url) return Failure(ERR_INVALID_URL, "ERR_INVALID_URL", start);
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    httplib::Client client(url->Origin());
    ostrivel::ConfigureHttpsClient(client, url->host);
    httplib::Headers headers;
    const std::string cookie = cookies.HeaderFor(*url);
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    auto reply = client.Get(url->Target(), headers);
    if (!reply) return FromError(reply.error(), ostrivel::CertificateError(client), url->Spec());
    auto range = reply->headers.equal_range("Set-Cookie");
    for (auto it = range.first; it != range.second; ++it) cookies.SetFromHeader(*url, it->second);
    const int status = reply->status;
    if (status >= 300 && status < 400 && reply->has_header("Location")) {
      const auto next = ResolveUrl(*url, reply->get_header_value("Location"));
      if (!next) return Failure(ERR_INVALID_URL, "ERR_INVALID_URL", url->Spec());
      url = next;
      continue;
    }
    FetchResult r;
    r.status = status;
    r.url = url->Spec();
    r.body = std::move(reply->body);
    return r;
  }
  return Failure(ERR_TOO_MANY_REDIRECTS, "ERR_TOO_MANY_REDIRECTS", url->Spec());
}

}  // namespace cefhost
