#pragma once
#include <Poco/Net/Context.h>

#include <map>
#include <mutex>
#include <string>

#include "cos_config.h"
#include "cos_result.h"
#include "object_req.h"
#include "object_resp.h"

namespace qcloud_cos {

// A client of the object store for one account. Building the first one in the
// process registers POCO's "http" and "https" URI stream factories.
class CosAPI {
 public:
  // Throws CosException when the client cannot be set up (an unreadable CA bundle).
  explicit CosAPI(CosConfig& config);

  // PUT of the stream's bytes to <endpoint>/<key>, signed with the config's
  // secret. Safe to call from several threads at once: each call has its own
  // connection.
  CosResult PutObject(const PutObjectByStreamReq& request, PutObjectByStreamResp* response) const;

  const CosConfig& GetConfig() const { return config_; }

 private:
  // The object's address: the endpoint of the bucket and region, "/", the key.
  std::string ObjectUrl(const std::string& bucket, const std::string& key) const;

  // The TLS context of connections to `host`: the configured roots, and the host's name checked
  // in the handshake; null when the name cannot be checked.
  Poco::Net::Context::Ptr TlsFor(const std::string& host) const;

  CosConfig config_;
  Poco::Net::Context::Params tlsParams_;
  mutable std::mutex tlsMutex_;
  mutable std::map<std::string, Poco::Net::Context::Ptr> tls_;
};

}  // namespace qcloud_cos
