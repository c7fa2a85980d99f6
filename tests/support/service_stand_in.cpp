#include "service_stand_in.h"

#include <chrono>
#include <limits>
#include <optional>

namespace testsupport {

// Returns an empty string both when the header is missing and when it is present but empty; use
// HasHeader to tell the two apart.
std::string RecordedRequest::Header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

// For a target of "/a/b?x=1&y=2" this returns "x=1&y=2". A bare "?" yields an empty string.
std::string RecordedRequest::Query() const {
  const auto q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

ServiceStandIn::ServiceStandIn(const TestCa* ca, int workers, int timeoutSeconds) {
  // A null CA means a self-signed certificate, which clients that trust only the test CA will
  // reject.
  Start(ca ? ca->IssueServerCert() : TestCa::SelfSigned(), workers, timeoutSeconds);
}

ServiceStandIn::ServiceStandIn(const KeyAndCert& served, int workers, int timeoutSeconds) {
  Start(served, workers, timeoutSeconds);
}

void ServiceStandIn::Start(const KeyAndCert& served, int workers, int timeoutSeconds) {
  server_ = std::make_unique<httplib::SSLServer>(served.cert.get(), served.key.get());
  // With zero or fewer workers the library's default task queue stays in place.
  if (workers > 0)
    server_->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  // The wait for a connection's first request is the keep-alive time-out.
  server_->set_keep_alive_timeout(timeoutSeconds);
  server_->set_read_timeout(timeoutSeconds, 0);
  server_->set_write_timeout(timeoutSeconds, 0);
  // All four methods share one entry point, so scripts and the default reply work the same for
  // each.
  auto serve = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
  server_->Get(".*", serve);
  server_->Post(".*", serve);
  server_->Put(".*", serve);
  server_->Delete(".*", serve);
  // Removes the library's body size limit so that large uploads reach Serve whole.
  server_->set_payload_max_length(std::numeric_limits<size_t>::max());
  // Binds to any free port on the loopback address only, so parallel tests don't clash over ports.
  port_ = server_->bind_to_any_port("127.0.0.1");
  // The loop below waits until the server is running, so a test may connect as soon as the
  // constructor returns.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ServiceStandIn::~ServiceStandIn() {
  // stop must come first, because listen_after_bind does not return until then and the join would
  // block forever.
  server_->stop();
  thread_.join();
}

void ServiceStandIn::Script(const std::string& method, const std::string& path,
                            std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  // The key is "METHOD path", for example "PUT /bucket/key". A new script for the same key
  // replaces the old one and its progress.
  script_[method + " " + path] = std::deque<Reply>(replies.begin(), replies.end());
}

void ServiceStandIn::SetDefault(Reply reply) {
  std::lock_guard lock(mutex_);
  default_ = std::move(reply);
}

void ServiceStandIn::SetHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void ServiceStandIn::Reset() {
  std::lock_guard lock(mutex_);
  script_.clear();
  default_ = Reply{};
  handler_ = nullptr;
  requests_.clear();
}

void ServiceStandIn::ForgetRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::vector<RecordedRequest> ServiceStandIn::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> ServiceStandIn::RequestsTo(const std::string& path) const {
  std::vector<RecordedRequest> out;
  for (auto& r : Requests())
    if (r.path == path) out.push_back(r);
  return out;
}

void ServiceStandIn::Serve(const httplib::Request& req, httplib::Response& res) {
  // Each request is recorded before a reply is chosen, so even a request answered by a dropped
  // connection shows up in Requests.
  std::optional<Reply> scripted;
  Reply reply;
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(
        {req.method, req.path, req.target, req.body, req.headers, req.remote_port});
    // The handler and the default reply are copied under the lock and used after it is released. A
    // handler that calls Requests or Script would deadlock on the non-recursive mutex if they ran
    // while it was held.
    handler = handler_;
    reply = default_;
    auto it = script_.find(req.method + " " + req.path);
    if (it != script_.end() && !it->second.empty()) {
      scripted = it->second.front();
      // The last reply is never popped, so it repeats. With replies {503, 200}, the first call
      // gets 503 and every later call gets 200. An empty script falls through to the handler.
      if (it->second.size() > 1) it->second.pop_front();
    }
  }
  // A script wins over the handler; the handler over the default reply.
  if (scripted) reply = *scripted;
  else if (handler && handler(req, res)) return;
  // Reached with a scripted reply, with the default reply, or when the handler returned false.
  res.status = reply.status;
  if (!reply.location.empty()) res.set_header("Location", reply.location);
  if (reply.drop) {
    // Headers announce body.size()+64 bytes, then the provider fails before sending any body, so
    // the client sees the connection cut short.
    res.set_content_provider(
        reply.body.size() + 64, reply.contentType,
        [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  res.set_content(reply.body, reply.contentType);
}

}  // namespace testsupport
