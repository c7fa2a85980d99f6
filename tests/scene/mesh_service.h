#pragma once
// The object service as the mesh exports meet it: diff and credential
// answers scripted per test on a ServiceStandIn.
#include <map>
#include <string>
#include <vector>

#include "service_stand_in.h"

namespace scenetest {

struct MeshServiceAnswers {
  // The whole diff body when set; otherwise an object with one member per
  // asked identifier whose value (JSON text) is in `diffValues`, or
  // `otherDiffValue` for the rest (empty: the member is left out).
  std::string diffBody;
  std::map<std::string, std::string> diffValues;
  std::string otherDiffValue = "false";
  int diffStatus = 200;
  int stsStatus = 200;
  std::string stsPath = "ostrivel-1250/object/wmesh/*";
};

void AnswerMeshRequests(testsupport::ServiceStandIn& service, const MeshServiceAnswers& answers);

inline constexpr const char* kDiffPath = "/ostrivel/api/diff";
inline constexpr const char* kStsPath = "/ostrivel/api/uploadobject/sts";

// The identifiers a diff request asked for.
std::vector<std::string> AskedIdentifiers(const testsupport::RecordedRequest& diff);

}  // namespace scenetest
