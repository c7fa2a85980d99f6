// Render designs, render commits, the account name and the render pages.
#include "render_requests.h"

#include "http_exchange.h"
#include "reply_readers.h"
#include "service_client.h"
#include "service_host.h"
#include "session_cookie.h"
#include "text.h"
#include "winapi.h"

namespace ostrivel {
namespace {

constexpr const char* kForm = "application/x-www-form-urlencoded";

// The Request defaults make this a POST. The session cookie is attached, and the body and content
// type are left for the caller.
http::Request CookiePost(std::string target) {
  http::Request request;
  request.target = std::move(target);
  request.cookie = ReadSessionCookie();
  return request;
}

}  // namespace

void ServiceClient::RequestRenderDesign(int linkType, const std::string& streamId,
                                        const std::string& branchId, std::string& renderDesignId,
                                        int& bizTypeId, int& scenarioId) const {
  try {
    auto request = CookiePost("/ostrivel/getRenderDesign");
    // Each value is percent-encoded, so an id holding & or = cannot start another field; linkType
    // 2 is sent as "linkType=2".
    const std::string body = "streamId=" + http::EncodeQueryValue(streamId) +
                             "&branchId=" + http::EncodeQueryValue(branchId) +
                             "&linkType=" + http::EncodeQueryValue(linkType);
    // body must stay alive through Exchange, as request.body only views it.
    request.body = body;
    request.contentType = kForm;
    const auto reply = http::Exchange(host, request);
    // ReadRenderDesign can throw part-way, and that throw lands in the catch below.
    if (reply) ReadRenderDesign(*reply, renderDesignId, bizTypeId, scenarioId);
  } catch (const std::exception&) {
    // the outputs set so far keep their new values
  }
}

std::string ServiceClient::RequestAccountName() const {
  try {
    // No body or content type is set, so this is a bare POST with the cookie; a failed exchange or
    // a throw both give an empty name.
    const auto reply = http::Exchange(host, CookiePost("/api/info/global"));
    if (reply) return AccountNameFromReply(*reply);
  } catch (const std::exception&) {
  }
  return std::string();
}

bool ServiceClient::RequestRenderCommit(const std::string& commitId) const {
  try {
    auto request = CookiePost("/ostrivel/render");
    const std::string body = "commitId=" + http::EncodeQueryValue(commitId);
    request.body = body;
    request.contentType = kForm;
    const auto reply = http::Exchange(host, request);
    // True only when a 200 reply carries d: true.
    return reply && RenderCommitAccepted(*reply);
  } catch (const std::exception&) {
    return false;
  }
}

std::string RenderPageUrl(int environment, int linkType, const std::string& renderDesignId,
                          int bizTypeId, int scenarioId) {
  const char* page = linkType == 2 ? "/pub/tessar/fenrix/instant-design-page?renderdesignid="
                                   : "/pub/tool/render/instant-design-render?renderdesignid=";
  return "https://" + HostForEnvironment(environment) + page +
         http::EncodeQueryValue(renderDesignId) + "&biztypeid=" + std::to_string(bizTypeId) +
         "&scenarioid=" + std::to_string(scenarioId);
}

void OpenBrowserPage(int environment, int linkType, const std::string& renderDesignId, int bizTypeId,
                     int scenarioId) {
  const std::wstring url =
      WideFromUtf8(RenderPageUrl(environment, linkType, renderDesignId, bizTypeId, scenarioId));
  // ShellExecuteW hands the URL to whatever handles https links; its result is not checked.
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace ostrivel
