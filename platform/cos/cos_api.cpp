/*
 * Uploads one stream to the object store as a single signed HTTP PUT made with POCO. Building a
 * CosAPI registers POCO's URI stream factories once per process and proves the TLS settings load.
 * PutObject fills the endpoint template into a URL and rejects names that could move the request
 * elsewhere. It then measures the stream, opens a fresh plain or TLS session (TLS contexts are
 * cached per host under a mutex), signs with CosAuthorization, copies the body in chunks and reads
 * the reply. Every outcome, network exceptions included, lands in the returned CosResult.
 */
#include "cos_api.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/HTTPSStreamFactory.h>
#include <Poco/Net/HTTPStreamFactory.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/URI.h>
#include <Poco/URIStreamOpener.h>

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "cos_sign.h"
#include "cos_tls.h"
#include "error_reply.h"
#include "settings.h"

namespace qcloud_cos {
namespace {

// The copy buffer is at most 1 MiB, and a signature stays valid this many seconds after the
// request is made.
constexpr std::streamsize kChunk = 1 << 20;
constexpr int64_t kSignSeconds = 600;

// The registry keeps the factories until the process ends, after this library
// may have been unloaded: the libraries that hold the factories' code stay.
void KeepLoaded(void* symbol) {
  // dladdr names the shared object that holds `symbol`. RTLD_NOLOAD only takes another reference
  // to an already loaded library, and RTLD_NODELETE keeps it mapped after every dlclose. If dladdr
  // finds nothing, nothing happens.
  Dl_info info;
  if (dladdr(symbol, &info) && info.dli_fname)
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void RegisterStreamFactories() {
  static std::once_flag once;
  std::call_once(once, [] {
    KeepLoaded(reinterpret_cast<void*>(&Poco::Net::HTTPStreamFactory::registerFactory));
    KeepLoaded(reinterpret_cast<void*>(&Poco::Net::HTTPSStreamFactory::registerFactory));
    Poco::Net::initializeSSL();
    // Another library of the process may have registered them already.
    auto& opener = Poco::URIStreamOpener::defaultOpener();
    if (!opener.supportsScheme("http")) Poco::Net::HTTPStreamFactory::registerFactory();
    if (!opener.supportsScheme("https")) Poco::Net::HTTPSStreamFactory::registerFactory();
  });
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again: "{bucket}.{bucket}" with "b" gives "b.b".
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A bucket or region names a host or a path segment of the endpoint: only
// characters that cannot move the request elsewhere.
bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  // "eu-1" passes; "a/b", "a:80" and "a@b" fail.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

std::string EncodeKeyPath(const std::string& key) {
  // Each slash-separated segment is encoded on its own and the slashes are kept: "a b/c" gives
  // "a%20b/c", "dir/" gives "dir/", and "a//b" stays "a//b". On the last segment `slash` is npos,
  // so substr takes the rest.
  std::string out;
  size_t start = 0;
  for (;;) {
    const auto slash = key.find('/', start);
    out += CosUrlEncode(key.substr(start, slash - start));
    if (slash == std::string::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

// The status as the reply line gave it: 3 digits, which POCO keeps in an enum
// whose range ends at 511, so reading it through getStatus() is undefined above that.
int StatusOf(const Poco::Net::HTTPResponse& reply) {
  // The header is written back out as text and the number after its first space is parsed:
  // "HTTP/1.1 599 Odd" gives 599. With no space or no digits, the result stays -1.
  std::ostringstream head;
  reply.write(head);
  const std::string line = head.str();
  const auto space = line.find(' ');
  if (space == std::string::npos) return -1;
  int status = -1;
  const char* first = line.data() + space + 1;
  std::from_chars(first, line.data() + line.size(), status);
  return status;
}

// The start of a reply body: an error body longer than the reader takes is not kept.
std::string ReadBodyStart(std::istream& body) {
  // One byte past kMaxErrorBody is asked for so that an over-long body arrives longer than the
  // limit. ReadErrorReply then refuses it instead of parsing a cut-off prefix. gcount trims the
  // string to what actually came.
  std::string text(kMaxErrorBody + 1, '\0');
  body.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(body.gcount()));
  return text;
}

}  // namespace

// config_ is a member copy of `config`, so the caller's object need not outlive the client.
CosAPI::CosAPI(CosConfig& config) : config_(config) {
  RegisterStreamFactories();
  const auto& settings = ostrivel::Settings::Get();
  tlsParams_ = TlsParams(settings.caBundle);
  try {
    // Made once here so that an unreadable bundle shows at once.
    Poco::Net::Context::Ptr check = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, tlsParams_);
  } catch (const Poco::Exception& e) {
    throw CosException("cannot set up TLS: " + e.displayText());
  }
}

Poco::Net::Context::Ptr CosAPI::TlsFor(const std::string& host) const {
  std::lock_guard lock(tlsMutex_);
  // operator[] inserts an empty entry first; a null result is erased so that a later call tries
  // again rather than keeping the failure. The lock also covers creation, so two threads asking
  // for one host make only one context.
  auto& context = tls_[host];
  if (!context) {
    context = TlsContextFor(tlsParams_, host);
    if (!context) {
      tls_.erase(host);
      return nullptr;
    }
  }
  return context;
}

std::string CosAPI::ObjectUrl(const std::string& bucket, const std::string& key) const {
  // The template's {bucket} and {region} are filled in before the encoded key is appended: key "a
  // b.jpg" ends the URL in "/a%20b.jpg".
  std::string base = ostrivel::Settings::Get().cosEndpoint;
  ReplaceAll(base, "{bucket}", bucket);
  ReplaceAll(base, "{region}", config_.GetRegion());
  return base + "/" + EncodeKeyPath(key);
}

CosResult CosAPI::PutObject(const PutObjectByStreamReq& request,
                            PutObjectByStreamResp* response) const {
  CosResult result;
  const std::string& key = request.GetObjectName();
  const std::string url = ObjectUrl(request.GetBucketName(), key);
  result.SetResourceAddr(url);
  if (!IsPlainName(request.GetBucketName()) || !IsPlainName(config_.GetRegion())) {
    result.SetErrorCode("InvalidArgument");
    result.SetErrorMsg("bucket or region is empty or holds characters a name cannot have");
    return result;
  }

  std::istream& in = request.GetStream();
  // The length runs from the current position to the end: positions 10 and 110 give 100 bytes.
  // tellg gives -1 when the stream cannot seek, which `begin < 0` or `!in` catches.
  const auto begin = in.tellg();
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  in.seekg(begin);
  if (begin < 0 || end < begin || !in) {
    result.SetErrorCode("InvalidArgument");
    result.SetErrorMsg("the input stream cannot be measured");
    return result;
  }
  const int64_t length = end - begin;

  try {
    const Poco::URI uri(url);
    const auto& settings = ostrivel::Settings::Get();
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    if (uri.getScheme() == "https") {
      const auto tls = TlsFor(uri.getHost());
      if (!tls) {
        result.SetErrorMsg("the store's host name cannot be checked");
        return result;
      }
      session = std::make_unique<Poco::Net::HTTPSClientSession>(uri.getHost(), uri.getPort(), tls);
    } else {
      session = std::make_unique<Poco::Net::HTTPClientSession>(uri.getHost(), uri.getPort());
    }
    // Keep-alive is off, so each call's connection carries one request only.
    session->setKeepAlive(false);
    session->setTimeout(Poco::Timespan(settings.connectTimeoutSeconds, 0),
                        Poco::Timespan(settings.writeTimeoutSeconds, 0),
                        Poco::Timespan(settings.readTimeoutSeconds, 0));

    Poco::Net::HTTPRequest put(Poco::Net::HTTPRequest::HTTP_PUT, uri.getPathEtc(),
                               Poco::Net::HTTPMessage::HTTP_1_1);
    put.setHost(uri.getHost(), uri.getPort());
    put.setContentLength64(length);
    put.setContentType("application/octet-stream");
    SignInput sign;
    sign.secretId = config_.GetAccessKey();
    sign.secretKey = config_.GetSecretKey();
    sign.method = put.getMethod();
    // The signed path is "/" plus the unencoded key, while the request line carries the encoded
    // one. The signed headers must equal those sent, or the store computes a different signature.
    sign.path = "/" + key;
    sign.headers = {{"Host", put.getHost()},
                    {"Content-Length", std::to_string(length)},
                    {"Content-Type", put.getContentType()}};
    if (!config_.GetTmpToken().empty()) {
      put.set("x-cos-security-token", config_.GetTmpToken());
      sign.headers.emplace("x-cos-security-token", config_.GetTmpToken());
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The key time runs from a minute before now to kSignSeconds after: now 1000 gives "940;1600".
    sign.startTime = now - 60;
    sign.endTime = now + kSignSeconds;
    put.set("Authorization", CosAuthorization(sign));

    std::ostream& out = session->sendRequest(put);
    // The buffer holds min(length, 1 MiB) bytes but at least one: length 0 gives 1 byte and no
    // loop pass, 300 gives 300, and 5 MiB gives 1 MiB.
    std::vector<char> chunk(static_cast<size_t>(std::clamp<int64_t>(length, 1, kChunk)));
    int64_t left = length;
    while (left > 0 && out) {
      in.read(chunk.data(),
              std::min<std::streamsize>(left, static_cast<std::streamsize>(chunk.size())));
      const auto got = in.gcount();
      if (got <= 0) break;
      out.write(chunk.data(), got);
      left -= got;
    }
    out.flush();
    if (left > 0 || !out) {
      // The store would wait for the missing bytes: give the connection up.
      session->reset();
      result.SetErrorMsg(left > 0 ? "the input stream ended early" : "the upload was cut");
      return result;
    }

    Poco::Net::HTTPResponse reply;
    std::istream& body = session->receiveResponse(reply);
    const std::string text = ReadBodyStart(body);
    const int status = StatusOf(reply);
    result.SetHttpStatus(status);
    result.SetXCosRequestId(reply.get("x-cos-request-id", ""));
    result.SetXCosTraceId(reply.get("x-cos-trace-id", ""));
    // Any 2xx status is success; otherwise ReadErrorReply may overwrite the code, message, address
    // and ids from the XML.
    if (status >= 200 && status < 300) {
      result.SetSucc(true);
      if (response) {
        response->SetEtag(reply.get("ETag", ""));
        response->SetXCosRequestId(result.GetXCosRequestId());
      }
    } else {
      ReadErrorReply(text, result);
    }
  } catch (const Poco::Exception& e) {
    // No reply, or none that could be read: the network's word is the message.
    result.SetErrorMsg(e.displayText());
  }
  return result;
}

}  // namespace qcloud_cos
