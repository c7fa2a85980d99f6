#pragma once
// The readers of the service's JSON replies, apart from the requests that fetch them.
#include <string>

#include <nlohmann/json.hpp>

#include "sts_credentials.h"

namespace ostrivel {

// Credentials from a reply body. False when the body is not JSON or a member
// fails; members are read in order and the ones before a failing one stay
// written. A JSON value without "path" writes nothing and gives true.
bool ReadStsCredentials(const std::string& body, StsCredentials& credentials);

// The render design of a getRenderDesign reply; outputs set before a member
// fails keep their new values. Throws for a reply it cannot read.
void ReadRenderDesign(const std::string& body, std::string& renderDesignId, int& bizTypeId,
                      int& scenarioId);

// The account name of an /api/info/global reply: the first of email, telePhone
// and userName that is present, "" when it is no string or none is present.
std::string AccountNameFromReply(const std::string& body);

// Whether a render reply says yes: {"d": true}.
bool RenderCommitAccepted(const std::string& body);

// The members of a diff reply, one per hash; empty when the reply says nothing
// (it contains "Error", or is not a JSON object).
nlohmann::json DiffReplyMembers(const std::string& reply);

// Whether a diff reply says the service holds the object of `hash`. A reply
// containing "Error", one that is not a JSON object and one without the hash
// say nothing (false); a member that is not a boolean throws.
bool DiffReplyHoldsObject(const std::string& reply, const std::string& hash);

}  // namespace ostrivel
