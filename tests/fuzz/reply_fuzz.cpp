// Fuzzes every reader of the service's JSON replies with the same bytes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "reply_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  ostrivel::StsCredentials credentials;
  // The readers' results go unused; each call only has to get through any byte sequence without
  // crashing or hanging.
  ostrivel::ReadStsCredentials(body, credentials);
  // Exceptions derived from std::exception are swallowed here and at the later try, so a thrown
  // parse error does not end the run as a failure.
  try {
    std::string id;
    int biz = 38, scenario = 0;
    ostrivel::ReadRenderDesign(body, id, biz, scenario);
  } catch (const std::exception&) {
  }
  ostrivel::AccountNameFromReply(body);
  ostrivel::RenderCommitAccepted(body);
  ostrivel::DiffReplyMembers(body);
  try {
    ostrivel::DiffReplyHoldsObject(body, "h");
  } catch (const std::exception&) {
  }
  return 0;
}
