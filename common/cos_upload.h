#pragma once
// The product's two calls into the object-storage kit.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "cossdk.h"

namespace ostrivel {

// A new client for temporary credentials, or none when the kit refuses to make one
// or a credential or the region holds a control character.
std::unique_ptr<qcloud_cos::CosAPI> CreateCosClient(uint64_t appId, const std::string& region,
                                                    const std::string& tempAccessKeyId,
                                                    const std::string& tempAccessKeySecret,
                                                    const std::string& securityToken);

// Stores the stream's bytes under `key` in `bucket`; a key with a "." or ".."
// segment is refused unsent. On failure prints the store's answer, without the
// client's credentials, and appends a line to the upload failure file. The
// kit's exceptions reach the caller.
bool UploadStreamToCos(const qcloud_cos::CosAPI& client, const std::string& bucket,
                       const std::string& key, std::unique_ptr<std::istream> stream);

}  // namespace ostrivel
