// Streams, branches and commits through the service's GraphQL endpoint.
#include <ctime>

#include "graphql_document.h"
#include "http_exchange.h"
#include "service_client.h"
#include "session_cookie.h"

namespace ostrivel {

using graphql::InputObject;
using graphql::IntValue;
using graphql::StringValue;

namespace {

// A mutation names its keyword, while a query uses the shorthand braces form with no keyword.
std::string Mutation(const std::string& rootField) { return "mutation { " + rootField + " }"; }
std::string Query(const std::string& rootField) { return "{ " + rootField + " }"; }

}  // namespace

// The document is built by the caller before anything else, so a text that is
// not UTF-8 throws before a client exists or a byte is sent.
bool ServiceClient::PostGraphql(const std::string& document, std::string* replyBody) const {
  // The document becomes a JSON string member here, so its own quotes and line breaks are escaped
  // once more inside the body.
  const std::string body = graphql::RequestBody(document);
  http::Request request;
  request.target = "/ostrivel/graphql";
  request.cookie = ReadSessionCookie();
  request.body = body;
  request.contentType = "application/json";
  auto reply = http::Exchange(host, request);
  // On a failed exchange the caller's string is cleared rather than left as it was, so a caller
  // that ignores the return value sees an empty reply.
  if (replyBody) *replyBody = reply ? std::move(*reply) : std::string();
  return reply.has_value();
}

bool ServiceClient::GraphqlCreateStreamBranch(const std::string& streamId, const std::string& name,
                                              const std::string& description) const {
  const auto branch = InputObject({{"streamId", StringValue(streamId)},
                                   {"name", StringValue(name)},
                                   {"description", StringValue(description)}});
  // Only whether a 200 reply came back is reported; its body is dropped.
  return PostGraphql(Mutation("branchCreate(branch: " + branch + ")"), nullptr);
}

std::string ServiceClient::GraphqlCreateStreamBranchCommit(
    const std::string& streamId, const std::string& branchName, const std::string& objectId,
    const std::string& message, const std::string& sourceApplication, const std::string& taskIds,
    int totalChildrenCount) const {
  // taskIds arrives as one blank-separated text and goes out as a list: "t1 t2" becomes
  // ["t1","t2"], and an empty text becomes an empty list.
  const auto tasks = graphql::TaskListFromText(taskIds);
  const auto commit = InputObject({{"streamId", StringValue(streamId)},
                                   {"branchName", StringValue(branchName)},
                                   {"objectId", StringValue(objectId)},
                                   {"message", StringValue(message)},
                                   {"sourceApplication", StringValue(sourceApplication)},
                                   {"taskIds", graphql::StringListValue(tasks)},
                                   {"totalChildrenCount", IntValue(totalChildrenCount)}});
  std::string reply;
  // The success flag is not kept; an empty return string is how a failed exchange shows.
  PostGraphql(Mutation("commitCreate(commit: " + commit + ")"), &reply);
  return reply;
}

// Both texts go through StringValue, so a name holding quotes or braces stays a single string
// literal.
bool ServiceClient::GraphqlCreateUserStream(const std::string& name,
                                            const std::string& description) const {
  const auto stream =
      InputObject({{"name", StringValue(name)}, {"description", StringValue(description)}});
  return PostGraphql(Mutation("streamCreate(stream: " + stream + ")"), nullptr);
}

bool ServiceClient::GraphqlDeleteStreamBranch(const std::string& streamId,
                                              const std::string& id) const {
  const auto branch = InputObject({{"streamId", StringValue(streamId)}, {"id", StringValue(id)}});
  return PostGraphql(Mutation("branchDelete(branch: " + branch + ")"), nullptr);
}

bool ServiceClient::GraphqlDeleteUserStream(const std::string& id) const {
  // The id alone is the argument, written as a string literal rather than inside an input object.
  return PostGraphql(Mutation("streamDelete(id: " + StringValue(id) + ")"), nullptr);
}

std::string ServiceClient::GraphqlGetStreamBranchByType(const std::string& streamId,
                                                        int type) const {
  std::string reply;
  // The type is sent as an integer literal; for example, type 1 gives branchByType(type: 1).
  PostGraphql(Query("stream(id: " + StringValue(streamId) + ") { branchByType(type: " +
                    IntValue(type) + ") { id name type description createdAt } }"),
              &reply);
  return reply;
}

std::string ServiceClient::GraphqlGetStreamBranches(const std::string& streamId, int limit) const {
  // The cursor is the current local time as "YYYY-MM-DD HH:MM:SS" text, quoted as a string
  // literal, so it depends on the machine's time zone.
  const std::string cursor = StringValue(graphql::CursorText(std::time(nullptr)));
  std::string reply;
  PostGraphql(Query("stream(id: " + StringValue(streamId) +
                    ") { id name description createdAt updatedAt branches(limit: " +
                    IntValue(limit) + ", cursor: " + cursor +
                    ") { totalCount cursor items { id name description createdAt } } }"),
              &reply);
  return reply;
}

std::string ServiceClient::GraphqlGetUserStreams(int limit) const {
  // Ten minutes ahead, added before the conversion to local time.
  const std::string cursor = StringValue(graphql::CursorText(std::time(nullptr) + 600));
  std::string reply;
  // For example, limit 10 gives streams(limit: 10, cursor: "...") inside the user query; the reply
  // body, or an empty string on failure, is returned as is.
  PostGraphql(Query("user { id email name createdAt streams(limit: " + IntValue(limit) +
                    ", cursor: " + cursor +
                    ") { totalCount cursor items { id name description createdAt updatedAt } } }"),
              &reply);
  return reply;
}

}  // namespace ostrivel
