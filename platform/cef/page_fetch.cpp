// Page loads over cpp-httplib: cookies stored at every hop as the headers come, sent with every
// request, redirects followed by hand, the body taken as it streams in.
#include "page_fetch.h"

#include <httplib.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>

#include "cef_base.h"
#include "https_client.h"
#include "settings.h"

namespace cefhost {
namespace {

// Hops 0 to 20 allow up to 21 requests: the first request and 20 redirects.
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
  // A host-name or IP mismatch maps to the name error. Every other code, including the 0 passed
  // when httplib gives no detail, maps to the authority error.
  if (error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH)
    return Failure(ERR_CERT_COMMON_NAME_INVALID, "ERR_CERT_COMMON_NAME_INVALID", url);
  return Failure(ERR_CERT_AUTHORITY_INVALID, "ERR_CERT_AUTHORITY_INVALID", url);
}

FetchResult FromError(httplib::Error e, long certificateError, const std::string& url) {
  // A recorded certificate error takes precedence over httplib's error kind.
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

std::chrono::milliseconds LoadBudget() {
  const auto& s = ostrivel::Settings::Get();
  // The budget is the sum of the three time-outs; for example, 10 + 30 + 30 seconds gives 70 s for
  // the whole load, all hops included.
  return std::chrono::seconds(static_cast<long long>(s.connectTimeoutSeconds) + s.readTimeoutSeconds +
                              s.writeTimeoutSeconds);
}

}  // namespace

// The deadline starts at construction, not at Fetch(). When it expires, it stops whatever client
// is running.
PageLoad::PageLoad(std::string url) : url_(std::move(url)), deadline_([this] { StopClient(); }, LoadBudget()) {}

void PageLoad::Cut() { deadline_.Cut(); }

void PageLoad::StopClient() {
  // Fetch() sets and clears `client_` under this same mutex, around the Get() call, so the client
  // is not stopped after it has been destroyed.
  std::lock_guard lock(mutex_);
  if (client_) client_->stop();
}

FetchResult PageLoad::Fetch(CookieStore& cookies) {
  auto url = ParseUrl(url_);
  if (!url) return Failure(ERR_INVALID_URL, "ERR_INVALID_URL", url_);
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    httplib::Client client(url->Origin());
    ostrivel::ConfigureHttpsClient(client, url->host);
    // The target goes as resolved: escaping it again would turn a valid ";" into "%3B".
    client.set_url_encode(false);
    httplib::Headers headers;
    // Recomputed on every hop: the URL may have changed, and the previous hop's Set-Cookie headers
    // are already stored.
    const std::string cookie = cookies.HeaderFor(*url);
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    int status = 0;
    std::string location, body;
    bool tooBig = false;
    const auto over = [&] { return deadline_.WasCut() || deadline_.Passed(); };
    // Cookies count as their headers arrive, as browsers take them, whatever becomes of the body.
    const auto onHeaders = [&](const httplib::Response& res) {
      auto range = res.headers.equal_range("Set-Cookie");
      for (auto it = range.first; it != range.second; ++it) cookies.SetFromHeader(*url, it->second);
      status = res.status;
      location = res.get_header_value("Location");
      const std::string length = res.get_header_value("Content-Length");
      // A declared Content-Length over the limit stops the load before any body arrives.
      tooBig = !length.empty() && std::strtoull(length.c_str(), nullptr, 10) > kMaxPageBytes;
      return !tooBig && !over();
    };
    const auto onBody = [&](const char* data, size_t size) {
      // Written as a subtraction so it cannot overflow. `body` only grows while it fits, so its
      // size never exceeds kMaxPageBytes.
      tooBig = size > kMaxPageBytes - body.size();
      if (tooBig || over()) return false;
      body.append(data, size);
      return true;
    };
    {
      std::lock_guard lock(mutex_);
      // Checked under the same lock that publishes `client_`. A stop that comes after this point
      // finds the client to stop; a stop that came earlier is seen here.
      if (over()) break;
      client_ = &client;
    }
    const auto reply = client.Get(url->Target(), headers, onHeaders, onBody);
    {
      std::lock_guard lock(mutex_);
      client_ = nullptr;
    }
    // Checked before over(), so an oversized page reports ERR_FILE_TOO_BIG even if the load was
    // also stopped.
    if (tooBig) return Failure(ERR_FILE_TOO_BIG, "ERR_FILE_TOO_BIG", url->Spec());
    if (over()) break;
    if (!reply) return FromError(reply.error(), ostrivel::CertificateError(client), url->Spec());
    // A 3xx reply without a Location header is not followed; it is returned as the final response
    // with its body.
    if (status >= 300 && status < 400 && !location.empty()) {
      const auto next = ResolveUrl(*url, location);
      if (!next) return Failure(ERR_INVALID_URL, "ERR_INVALID_URL", url->Spec());
      url = next;
      continue;
    }
    FetchResult r;
    r.status = status;
    r.url = url->Spec();
    r.body = std::move(body);
    return r;
  }
  // Leaving the loop means the load was cut (aborted), ran out of time (timed out), or used up
  // every hop (too many redirects).
  if (deadline_.WasCut()) return Failure(ERR_ABORTED, "ERR_ABORTED", url->Spec());
  if (deadline_.Passed()) return Failure(ERR_TIMED_OUT, "ERR_TIMED_OUT", url->Spec());
  return Failure(ERR_TOO_MANY_REDIRECTS, "ERR_TOO_MANY_REDIRECTS", url->Spec());
}

}  // namespace cefhost
