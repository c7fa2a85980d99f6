// The store's XML error body, parsed only when it is small and shallow.
#include "error_reply.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace qcloud_cos {
namespace {

std::string ChildText(rapidxml::xml_node<>* parent, const char* name) {
  auto* node = parent ? parent->first_node(name) : nullptr;
  return node ? std::string(node->value(), node->value_size()) : std::string();
}

// An upper bound of the element nesting: every "<name" opens, "</" and "/>"
// close. Comments and declarations only make it larger, which is safe.
bool ShallowEnough(std::string_view body) {
  int depth = 0;
  for (size_t i = 0; i + 1 < body.size(); ++i) {
    if (body[i] == '<' && body[i + 1] == '/') {
      --depth;
    } else if (body[i] == '/' && body[i + 1] == '>') {
      --depth;
    } else if (body[i] == '<' && body[i + 1] != '?' && body[i + 1] != '!') {
      if (++depth > kMaxErrorDepth) return false;
    }
  }
  return true;
}

}  // namespace

void ReadErrorReply(std::string_view body, CosResult& result) {
  if (body.empty()) return;
  if (body.size() > kMaxErrorBody || !ShallowEnough(body)) {
    result.SetErrorMsg("unreadable error reply");
    return;
  }
  std::vector<char> text(body.begin(), body.end());
  text.push_back('\0');
  try {
    rapidxml::xml_document<> doc;
    doc.parse<0>(text.data());
    auto* error = doc.first_node("Error");
    if (!error) return;
    result.SetErrorCode(ChildText(error, "Code"));
    result.SetErrorMsg(ChildText(error, "Message"));
    if (auto resource = ChildText(error, "Resource"); !resource.empty())
      result.SetResourceAddr(resource);
    if (auto id = ChildText(error, "RequestId"); !id.empty()) result.SetXCosRequestId(id);
    if (auto id = ChildText(error, "TraceId"); !id.empty()) result.SetXCosTraceId(id);
  } catch (const rapidxml::parse_error&) {
    result.SetErrorMsg("unreadable error reply");
  }
}

}  // namespace qcloud_cos
