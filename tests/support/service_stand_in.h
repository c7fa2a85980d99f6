#pragma once
// An HTTPS service on 127.0.0.1 that records every request and answers from a
// per-test script.
#include <httplib.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_ca.h"

namespace testsupport {

struct RecordedRequest {
  std::string method;
  std::string path;    // decoded path, no query
  std::string target;  // as sent: path and query
  std::string body;
  httplib::Headers headers;
  int remotePort = -1;

  bool HasHeader(const std::string& name) const { return headers.count(name) > 0; }
  std::string Header(const std::string& name) const;
  std::string Query() const;  // the raw text after '?'
};

struct Reply {
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  std::string location;  // sent as "Location" when set
  bool drop = false;     // headers go out, then the connection is cut
};

class ServiceStandIn {
 public:
  // Serves with a certificate of `ca`, or a self-signed one when ca is null;
  // with `workers` > 0, on that many threads instead of the library's default.
  // It waits `timeoutSeconds` for a client that is slow to send or to read, not
  // the library's five seconds: under a sanitizer on a busy machine, the HTTP
  // client copies a 49 MiB request for longer than that between its handshake
  // and its first byte.
  explicit ServiceStandIn(const TestCa* ca, int workers = 0, int timeoutSeconds = 60);
  // Serves with the given certificate.
  explicit ServiceStandIn(const KeyAndCert& served, int workers = 0, int timeoutSeconds = 60);
  ~ServiceStandIn();
  ServiceStandIn(const ServiceStandIn&) = delete;
  ServiceStandIn& operator=(const ServiceStandIn&) = delete;

  int port() const { return port_; }
  // "name:port"; the server listens on 127.0.0.1, which "localhost" names too.
  std::string host(const std::string& name = "127.0.0.1") const { return name + ":" + std::to_string(port_); }

  // Replies for one method and path, used in order; the last one repeats.
  void Script(const std::string& method, const std::string& path, std::vector<Reply> replies);
  void SetDefault(Reply reply);
  // A richer service: the handler answers what it knows (returns true).
  using Handler = std::function<bool(const httplib::Request&, httplib::Response&)>;
  void SetHandler(Handler handler);
  void Reset();  // script, handler and records
  void ForgetRequests();

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(const std::string& path) const;

 private:
  void Start(const KeyAndCert& served, int workers, int timeoutSeconds);
  void Serve(const httplib::Request& req, httplib::Response& res);

  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<Reply>> script_;
  Reply default_;
  Handler handler_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace testsupport
