#pragma once
// The product's two calls into the object-storage kit.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "cossdk.h"

// A new client for temporary credentials, or none when the kit refuses to make one.
std::unique_ptr<qcloud_cos::CosAPI> CreateCosClient(uint64_t appId, const std::string& region,
                                                    const std::string& tempAccessKeyId,
                                                    const std::string& tempAccessKeySecret,
                                                    const std::string& securityToken);

// Stores the stream's bytes under `key` in `bucket`. On failure prints the
// store's answer and appends a line to the upload failure file. The kit's
// exceptions reach the caller.
bool UploadStreamToCos(const qcloud_cos::CosAPI& client, const std::string& bucket,
                       const std::string& key, std::unique_ptr<std::istream> stream);
