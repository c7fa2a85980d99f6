// Streams, branches and commits end to end: the exports against the
// in-memory GraphQL service of the stand-in.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common_fixture.h"
#include "graphql_service.h"
#include "ostrivel_common_exports.h"

namespace testsupport {
namespace {

using nlohmann::json;

class GraphqlRoundTrip : public CommonLibTest {
 protected:
  void SetUp() override {
    CommonLibTest::SetUp();
    service().SetHandler([this](const httplib::Request& q, httplib::Response& r) {
      return graphql.Handle(q, r);
    });
  }
  // Take frees the export's text first; a reply that is not JSON makes json::parse throw, which
  // fails the test.
  json Call(char* text) { return json::parse(Take(text)); }
  GraphqlService graphql;
};

TEST_F(GraphqlRoundTrip, StreamBranchCommitLifecycle) {
  // The name carries quotes and the description a newline, to check both survive being put into
  // the query and read back.
  Export<decltype(CreateUserStream)>("CreateUserStream")(0, "Tower \"A\"", "line\nbreak");
  json streams = Call(Export<decltype(GetUserStreams)>("GetUserStreams")(0, 10));
  const json& items = streams["data"]["user"]["streams"]["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["name"], "Tower \"A\"");
  EXPECT_EQ(items[0]["description"], "line\nbreak");
  const std::string streamId = items[0]["id"];

  Export<decltype(CreateStreamBranch)>("CreateStreamBranch")(0, streamId.c_str(), "design", "d");
  json branches = Call(Export<decltype(GetStreamBranches)>("GetStreamBranches")(0, streamId.c_str(), 10));
  const json& list = branches["data"]["stream"]["branches"];
  // The count includes a branch besides design, which sits at index 1; the by-type query below
  // with 0 returns that other branch, main.
  EXPECT_EQ(list["totalCount"], 2);
  EXPECT_EQ(list["items"][1]["name"], "design");

  // The last two arguments are a space-separated task list, split into t1 and t2, and the child
  // count 4, both checked on the commit the service recorded.
  json commit = Call(Export<decltype(CreateStreamBranchCommit)>("CreateStreamBranchCommit")(
      0, streamId.c_str(), "design", "obj-1", "first", "3dsmax", "t1 t2", 4));
  EXPECT_TRUE(commit["data"]["commitCreate"].is_string());
  const auto commits = graphql.Commits();
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].objectId, "obj-1");
  EXPECT_EQ(commits[0].taskIds, (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(commits[0].totalChildrenCount, 4);

  json byType = Call(Export<decltype(GetStreamBranchByType)>("GetStreamBranchByType")(0, streamId.c_str(), 0));
  EXPECT_EQ(byType["data"]["stream"]["branchByType"]["name"], "main");

  const std::string branchId = list["items"][1]["id"];
  // Deleting design by its id leaves only main, so the count drops from 2 to 1.
  Export<decltype(DeleteStreamBranch)>("DeleteStreamBranch")(0, streamId.c_str(), branchId.c_str());
  branches = Call(Export<decltype(GetStreamBranches)>("GetStreamBranches")(0, streamId.c_str(), 10));
  EXPECT_EQ(branches["data"]["stream"]["branches"]["totalCount"], 1);

  Export<decltype(DeleteUserStream)>("DeleteUserStream")(0, streamId.c_str());
  // Deleting the only stream leaves the service with none.
  EXPECT_EQ(graphql.StreamCount(), 0u);
}

// An unknown stream makes the service answer with an errors member; the export returns that reply
// as text instead of an Error: string.
TEST_F(GraphqlRoundTrip, ServiceErrorsComeBackAsReplyText) {
  json reply = Call(Export<decltype(CreateStreamBranchCommit)>("CreateStreamBranchCommit")(
      0, "no-such-stream", "main", "o", "m", "a", "", 0));
  EXPECT_TRUE(reply.contains("errors"));
}

}  // namespace
}  // namespace testsupport
