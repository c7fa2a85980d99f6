// Reading the diff reply, the per-part service check, and who owns the blocks
// of the result tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bpy_tree.h"
#include "common_fixture.h"
#include "library_path_stub.h"
#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"
#include "mesh_scene.h"
#include "mesh_service.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/returned_memory_registry.h"
#include "service_client.h"
#include "text.h"
#include "upload/wmesh_table.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace ostrivel;

namespace {

using scenetest::AnswerMeshRequests;
using scenetest::MeshServiceAnswers;
using testsupport::ServiceWorld;

// A 32-character hex string used as the object hash in every diff and prepare case below, so that
// replies can be built around it as a JSON key.
constexpr const char* kHash = "0123456789abcdef0123456789abcdef";

// Only a JSON object that maps kHash to boolean true counts as held. A reply holding "Error"
// anywhere, a reply that is not an object, and a reply without the key all give false.
TEST(DiffReplyTest, WhatAReplySaysAboutAHash) {
  const struct {
    const char* what;
    std::string reply;
    bool held;
  } cases[] = {
      {"true", std::string("{\"") + kHash + "\":true}", true},
      {"false", std::string("{\"") + kHash + "\":false}", false},
      {"other hashes only", R"({"ffff":true})", false},
      {"empty object", "{}", false},
      {"not JSON", "<html>busy</html>", false},
      {"array", std::string("[\"") + kHash + "\"]", false},
      {"Error anywhere", std::string("{\"") + kHash + "\":true,\"note\":\"Error\"}", false},
      {"request failure text", "Error: 0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DiffReplyHoldsObject(c.reply, kHash), c.held) << c.what;
}

// Non-boolean values under the hash key are not read as false: they make the reader throw, unlike
// the malformed bodies above, which just give false.
TEST(DiffReplyTest, ValuesOtherThanBooleansThrow) {
  for (const char* value : {"\"true\"", "1", "null", "[true]", "{}"}) {
    const std::string reply = std::string("{\"") + kHash + "\":" + value + "}";
    EXPECT_THROW(DiffReplyHoldsObject(reply, kHash), std::exception) << value;
  }
}

class PrepareUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceWorld::Get().ResetAll();
    tree = std::make_unique<testsupport::BpyTree>(std::vector<std::string>{}, "prepare");
    g_libraryPath = ostrivel::WideFromUtf8((tree->bin() / "max_ostrivel_2023.so").string());
    tree->WriteCookieFile(testsupport::CookieRecord("sid", "s3cr3t-session", ".ostrivel.example"));
  }
  testsupport::ServiceStandIn& service() { return ServiceWorld::Get().service(); }
  // The stream name contains a space so the tests can check that it is percent-encoded in the diff
  // query.
  std::string Prepare() {
    const ServiceClient client(service().host());
    return PrepareWMeshUpload(client, "stream 1", kHash);
  }
  size_t Sent(const char* path) { return service().RequestsTo(path).size(); }

  std::unique_ptr<testsupport::BpyTree> tree;
};

TEST_F(PrepareUploadTest, Outcomes) {
  const std::string hash = kHash;
  const struct {
    const char* what;
    MeshServiceAnswers answers;
    const char* check;
    size_t stsRequests;
  } cases[] = {
      {"held", {.diffValues = {{hash, "true"}}}, "Success: already exist", 0},
      {"not held, credentials with *", {}, "Error: Upload to COS failed", 1},
      {"hash absent", {.otherDiffValue = ""}, "Error: Upload to COS failed", 1},
      {"diff not JSON", {.diffBody = "not json"}, "Error: Upload to COS failed", 1},
      {"diff failed", {.diffStatus = 500}, "Error: Upload to COS failed", 1},
      {"diff value a string", {.diffValues = {{hash, "\"true\""}}}, "Error: Exception", 0},
      {"credential path without *", {.stsPath = "object/wmesh/fixed"}, "Error: Exception", 1},
      {"empty credential path", {.stsPath = ""}, "Error: Exception", 1},
      {"credentials refused", {.stsStatus = 403}, "Error: Get STS failed", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case so the request lists below hold only this case's traffic.
    service().Reset();
    AnswerMeshRequests(service(), c.answers);
    EXPECT_EQ(Prepare(), c.check);
    const auto diffs = service().RequestsTo(scenetest::kDiffPath);
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(diffs[0].Query(), "streamId=stream%201");
    EXPECT_EQ(scenetest::AskedIdentifiers(diffs[0]), std::vector<std::string>{hash});
    const auto sts = service().RequestsTo(scenetest::kStsPath);
    ASSERT_EQ(sts.size(), c.stsRequests);
    if (!sts.empty()) {
      // The credential request asks for the prefix "/object/wmesh/" with category access, both
      // percent-encoded.
      EXPECT_EQ(sts[0].Query(), "prefix=%2Fobject%2Fwmesh%2F&categoryAccess=true");
    }
  }
}

// With the cookie file gone, preparation stops before any request and returns the lost-cookies
// text.
TEST_F(PrepareUploadTest, WithoutSessionNothingIsSent) {
  AnswerMeshRequests(service(), {});
  tree->RemoveCookieFile();
  EXPECT_EQ(Prepare(), "Error: Lost Cookies");
  EXPECT_TRUE(service().Requests().empty());
}

// The session cookie goes out as "name=value;" on both the diff request and the credential
// request.
TEST_F(PrepareUploadTest, SessionCookieGoesWithBothRequests) {
  AnswerMeshRequests(service(), {});
  EXPECT_EQ(Prepare(), "Error: Upload to COS failed");
  for (const char* path : {scenetest::kDiffPath, scenetest::kStsPath}) {
    const auto requests = service().RequestsTo(path);
    ASSERT_EQ(requests.size(), 1u) << path;
    EXPECT_EQ(requests[0].Header("Cookie"), "sid=s3cr3t-session;") << path;
  }
}

// The tables' blocks in their registries, seen from inside the library.
class TableOwnershipTest : public ::testing::Test {
 protected:
  // The host and all registries are cleared before and after each test, so the registry sizes
  // count only what the test made.
  void SetUp() override {
    MaxHost_Reset();
    ReleaseAllMemory();
  }
  void TearDown() override {
    ReleaseAllMemory();
    MaxHost_Reset();
  }
};

TEST_F(TableOwnershipTest, ReleasingRecordsEndsTextRowsButKeepsTheTables) {
  const unsigned handle = scenetest::AddNode(scenetest::Strip(6, {0, 1}));
  scenetest::SetMultiMaterial(handle, {"(1) A", "(2) B"});
  WMeshTable first = GetWMeshFromNode(handle);
  WMeshTable second = GetWMeshFromNode(handle);
  ASSERT_TRUE(first && second);
  // Two calls make two independent sets of records.
  EXPECT_EQ(WMeshManager().Size(), 4u);
  // Row 1's first entry differs between the two tables, so the second call did not reuse the first
  // call's records.
  EXPECT_NE(first[1][0], second[1][0]);
  EXPECT_EQ(ResultArrayRegistry().Size(), 2u);
  EXPECT_EQ(RowArrayRegistry().Size(), 6u);  // two headers, four rows
  EXPECT_EQ(StringRegistry().Size(), 4u);    // the header texts
  EXPECT_STREQ(first[0][0], "2");
  EXPECT_STREQ(first[0][1], "");
  // Keeps a record text's address so that, after the release, the row can be seen still pointing
  // at it.
  const char* text = first[2][0];

  // Releasing the records empties the manager but leaves the result arrays, row arrays and header
  // strings in their registries.
  ReleaseWMeshManagerMemmory();
  EXPECT_EQ(WMeshManager().Size(), 0u);
  EXPECT_EQ(ResultArrayRegistry().Size(), 2u);
  EXPECT_EQ(RowArrayRegistry().Size(), 6u);
  EXPECT_STREQ(first[0][0], "2");  // header texts stay
  EXPECT_EQ(first[2][0], text);    // the row still exists; its texts do not
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the text's memory is poisoned, which shows it was freed along with its
  // record.
  EXPECT_TRUE(__asan_address_is_poisoned(text));
#endif

  // Only ReleaseAllMemory empties the table, row and string registries.
  ReleaseAllMemory();
  EXPECT_EQ(ResultArrayRegistry().Size(), 0u);
  EXPECT_EQ(RowArrayRegistry().Size(), 0u);
  EXPECT_EQ(StringRegistry().Size(), 0u);
}

}  // namespace
