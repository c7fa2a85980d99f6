// The object service's sources tested directly: credentials, identifier
// lists, bucket names, the store's request signature, and the kit against the
// object store stand-in.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "cos_sign.h"
#include "cos_upload.h"
#include "library_path_stub.h"
#include "object_fixture.h"
#include "object_queries.h"
#include "service_client.h"
#include "sts_credentials.h"
#include "text.h"

using namespace ostrivel;

namespace testsupport {
namespace {

using nlohmann::json;

// A signed-in user in a bpy_ostrivel tree, the object world, and a client
// for the production host.
class ObjectService : public ::testing::Test {
 protected:
  // Order matters: the object world must exist before anything reads its settings, and its Reset
  // runs after ResetAll so that the object service is attached to the hosts in their reset state.
  void SetUp() override {
    ObjectWorld::Get();
    ServiceWorld::Get().ResetAll();
    ObjectWorld::Get().Reset();
    tree = std::make_unique<BpyTree>(std::vector<std::string>{}, "unit");
    // The request code reads its session cookie from this file, so every request carries this
    // value unless a test rewrites or removes the file.
    tree->WriteCookieFile(CookieRecord("sid", "s3cr3t-session", ".ostrivel.example"));
    // The cookie reader finds its file through this path: the first folder named bpy_ostrivel,
    // then temp_data/cookies under it.
    g_libraryPath = ostrivel::WideFromUtf8((tree->bin() / "lib.so").string());
  }
  ServiceStandIn& service() { return ServiceWorld::Get().service(Host::Production); }
  ObjectStoreStandIn& store() { return ObjectWorld::Get().store(); }
  // This member is initialised when the fixture is constructed, before SetUp runs, so the service
  // world already exists at that point.
  ServiceClient client{ServiceWorld::Get().service(Host::Production).host()};
  std::unique_ptr<BpyTree> tree;
};

// Each field is filled in ahead of time, so a test can see which fields a reply overwrote and
// which it left alone.
StsCredentials Sentinel() {
  return {7, "p0", "r0", "k0", "s0", "t0", "b0"};
}

// Fields are written one at a time and a failure stops there. In "numeric region", path becomes
// "p" and the rest keep their sentinel values. A 200 reply whose JSON is not an object returns
// true and changes nothing; the app id comes from the digits after the bucket name's first hyphen.
TEST_F(ObjectService, CredentialReplies) {
  const std::string full =
      R"({"path":"/1D/objectsdata/x","region":"ap-1","tempAccessKeyId":"kid","tempAccessKeySecret":"sec","securityToken":"tok","physicalBucketName":"models-1250"})";
  struct Case {
    const char* name;
    Reply reply;
    bool ok;
    StsCredentials after;
  } cases[] = {
      {"all six", {200, full}, true, {1250, "/1D/objectsdata/x", "ap-1", "kid", "sec", "tok", "models-1250"}},
      {"empty object", {200, "{}"}, true, Sentinel()},
      {"array", {200, "[1,2]"}, true, Sentinel()},
      {"number", {200, "5"}, true, Sentinel()},
      {"null", {200, "null"}, true, Sentinel()},
      {"empty body", {200, ""}, false, Sentinel()},
      {"not json", {200, "<html>"}, false, Sentinel()},
      {"status 201", {201, full}, false, Sentinel()},
      {"status 404", {404, full}, false, Sentinel()},
      {"numeric region", {200, R"({"path":"p","region":5,"tempAccessKeyId":"k"})"}, false,
       {7, "p", "r0", "k0", "s0", "t0", "b0"}},
      {"null path", {200, R"({"path":null})"}, false, Sentinel()},
      {"bucket without hyphen",
       {200, R"({"path":"p","region":"r","tempAccessKeyId":"k","tempAccessKeySecret":"s","securityToken":"t","physicalBucketName":"models"})"},
       false, {7, "p", "r", "k", "s", "t", "b0"}},
      {"bucket with letters after hyphen",
       {200, R"({"path":"p","region":"r","tempAccessKeyId":"k","tempAccessKeySecret":"s","securityToken":"t","physicalBucketName":"my-models-125"})"},
       false, {7, "p", "r", "k", "s", "t", "b0"}},
      {"bucket missing",
       {200, R"({"path":"p","region":"r","tempAccessKeyId":"k","tempAccessKeySecret":"s","securityToken":"t"})"},
       false, {7, "p", "r", "k", "s", "t", "b0"}},
      {"digits then letters", {200, R"({"path":"p","region":"r","tempAccessKeyId":"k","tempAccessKeySecret":"s","securityToken":"t","physicalBucketName":"x-12ab"})"},
       true, {12, "p", "r", "k", "s", "t", "x-12ab"}},
  };
  // Each case scripts one reply for the credentials GET, so the client sees only that case's
  // reply.
  for (const auto& c : cases) {
    service().Script("GET", "/ostrivel/api/uploadobject/sts", {c.reply});
    StsCredentials got = Sentinel();
    EXPECT_EQ(client.RequestStsCredentials(got, 0), c.ok) << c.name;
    const auto& w = c.after;
    // Comparing all seven fields as one tuple shows every difference in a single failure message.
    EXPECT_EQ(std::tie(got.appId, got.path, got.region, got.tempAccessKeyId,
                       got.tempAccessKeySecret, got.securityToken, got.physicalBucketName),
              std::tie(w.appId, w.path, w.region, w.tempAccessKeyId, w.tempAccessKeySecret,
                       w.securityToken, w.physicalBucketName))
        << c.name;
  }
}

// Scope 1 selects the wmesh prefix and adds categoryAccess=true. Every other value, including 7
// and -1, falls back to the objectsdata prefix. The prefix is query-encoded, so each slash becomes
// %2F.
TEST_F(ObjectService, CredentialScopesAndCookie) {
  const std::pair<StsScope, std::string> cases[] = {
      {0, "/ostrivel/api/uploadobject/sts?prefix=%2F1D%2Fobjectsdata%2F"},
      {1, "/ostrivel/api/uploadobject/sts?prefix=%2Fobject%2Fwmesh%2F&categoryAccess=true"},
      {7, "/ostrivel/api/uploadobject/sts?prefix=%2F1D%2Fobjectsdata%2F"},
      {-1, "/ostrivel/api/uploadobject/sts?prefix=%2F1D%2Fobjectsdata%2F"},
  };
  for (const auto& [scope, target] : cases) {
    // Resetting before each case leaves exactly one recorded request to check.
    ServiceWorld::Get().ResetAll();
    ObjectWorld::Get().Reset();
    StsCredentials got;
    EXPECT_TRUE(client.RequestStsCredentials(got, scope)) << scope;
    auto reqs = service().Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, target);
    // The header is built from the cookie record as name=value followed by a semicolon.
    EXPECT_EQ(reqs[0].Header("Cookie"), "sid=s3cr3t-session;");
    EXPECT_EQ(reqs[0].body, "");
  }
}

// The first round has no cookie file and the second has only a record for another domain. In both
// rounds every call gives up before sending anything, and the credentials keep their sentinel
// path.
TEST_F(ObjectService, WithoutSessionNothingIsSent) {
  for (bool fileExists : {false, true}) {
    if (fileExists) tree->WriteCookieFile(CookieRecord("sid", "x", ".other.example"));
    else tree->RemoveCookieFile();
    // Captured so that the missing-cookie message does not clutter the test output.
    testing::internal::CaptureStdout();
    StsCredentials got = Sentinel();
    EXPECT_FALSE(client.RequestStsCredentials(got, 1));
    EXPECT_EQ(got.path, "p0");
    EXPECT_EQ(client.RequestObjectDiff("s", "a b"), "Error: Lost Cookies");
    EXPECT_EQ(client.RequestUploadStatus("a"), "Error: Lost Cookies");
    EXPECT_EQ(client.UploadObjectData("s", "data", false, 0, 0), "Error: Lost Cookies");
    testing::internal::GetCapturedStdout();
  }
  EXPECT_TRUE(service().Requests().empty());
}

// Parsing behaves like strtoull on the text after the first hyphen. Blanks and one sign are
// skipped, and parsing stops at the first non-digit, so "a--1" wraps to 2^64-1.
TEST(BucketNames, AppIdFollowsTheFirstHyphen) {
  const std::pair<std::string, uint64_t> cases[] = {
      {"models-1250", 1250},
      {"x-12ab", 12},
      {"a- 7", 7},                                       // leading white space skipped
      {"a-+5-6", 5},                                     // one sign, digits up to a non-digit
      {"a--1", 18446744073709551615u},                   // negated modulo 2^64
      {"a-18446744073709551615", 18446744073709551615u},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(AppIdFromBucketName(name), id) << name;
  // One more than the largest 64-bit value cannot be represented, so this throws out_of_range
  // rather than wrapping.
  EXPECT_THROW(AppIdFromBucketName("a-18446744073709551616"), std::out_of_range);
  // After the first hyphen, "my-models-125" starts with a letter, "models-" has nothing, and ""
  // has no hyphen, so none of them yields a number.
  for (const char* bad : {"my-models-125", "models-", ""})
    EXPECT_THROW(AppIdFromBucketName(bad), std::invalid_argument) << bad;
  try {
    AppIdFromBucketName("models");
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid input string format");
  }
}

// Only the space character separates identifiers. Tabs and line breaks stay inside an identifier,
// duplicates are kept, and input made only of blanks gives an empty array.
TEST(IdentifierLists, OnlyBlanksSeparate) {
  const std::pair<std::string, json> cases[] = {
      {" a  b ", json{"a", "b"}},
      {"", json::array()},
      {"   ", json::array()},
      {"a\tb", json{"a\tb"}},
      {"a\r\nb c", json{"a\r\nb", "c"}},
      {"x x", json{"x", "x"}},
      {"\xE4\xB8\xAD", json{"\xE4\xB8\xAD"}},
  };
  for (const auto& [text, list] : cases) EXPECT_EQ(ObjectIdListToJson(text), list) << text;
  // Invalid UTF-8 is kept; only writing the JSON text refuses it.
  EXPECT_NO_THROW(ObjectIdListToJson("\xFF"));
}

// The input covers a space and non-ASCII bytes in the path, a parameter with an empty value, and
// mixed-case header and parameter names. In the result both name lists are lower-cased and sorted,
// which is why versionid comes after acl.
TEST(StoreSignature, MatchesTheDocumentedScheme) {
  // Reference value computed independently from the documented formula.
  qcloud_cos::SignInput in;
  in.secretId = "AKIDtest";
  in.secretKey = "s3cr3tKey/+=";
  in.method = "PUT";
  in.path = "/1D/objects data/\xC3\xA9.gz";
  in.params = {{"versionId", "v 1"}, {"acl", ""}};
  in.headers = {{"Host", "127.0.0.1:8443"},
                {"Content-Length", "11"},
                {"Content-Type", "application/octet-stream"},
                {"x-cos-security-token", "tok en/1"}};
  in.startTime = 1700000000;
  in.endTime = 1700000600;
  EXPECT_EQ(qcloud_cos::CosAuthorization(in),
            "q-sign-algorithm=sha1&q-ak=AKIDtest&q-sign-time=1700000000;1700000600"
            "&q-key-time=1700000000;1700000600"
            "&q-header-list=content-length;content-type;host;x-cos-security-token"
            "&q-url-param-list=acl;versionid"
            "&q-signature=da961b48088421ca194d479f683611d87a637b58");
  // Slash is escaped and tilde is kept, and each byte of a multi-byte character is escaped on its
  // own.
  EXPECT_EQ(qcloud_cos::CosUrlEncode("a b/~é"), "a%20b%2F~%C3%A9");
}

// The kit against the store: what a signed PUT carries and when the store refuses.
class KitAndStore : public ObjectService {
 protected:
  // The app id comes from the digits after the first hyphen of the issued bucket name.
  std::unique_ptr<qcloud_cos::CosAPI> Client(const StoreCredentials& c) {
    return CreateCosClient(AppIdFromBucketName(c.bucket), c.region, c.secretId, c.secretKey,
                           c.token);
  }
  static std::unique_ptr<std::istream> Bytes(const std::string& data) {
    return std::make_unique<std::istringstream>(data);
  }
};

// The data holds a NUL byte and 0xFF. Passing its length of 8 explicitly keeps the bytes that
// follow the NUL.
TEST_F(KitAndStore, SignedPutIsStored) {
  const auto cred = store().Issue("/1D/objectsdata/");
  auto client = Client(cred);
  ASSERT_TRUE(client);
  const std::string data("gz\0data\xff", 8);
  EXPECT_TRUE(UploadStreamToCos(*client, cred.bucket, "/1D/objectsdata/a b\xC3\xA9.gz", Bytes(data)));
  // One leading slash of the key is dropped; the URL carries the key encoded.
  EXPECT_EQ(store().Object(cred.bucket, "1D/objectsdata/a b\xC3\xA9.gz"), data);
  const auto reqs = store().server().Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "PUT");
  // The request uses path style: the bucket name, then the key with spaces and non-ASCII bytes
  // percent-encoded.
  EXPECT_EQ(reqs[0].target, "/models-1250/1D/objectsdata/a%20b%C3%A9.gz");
  EXPECT_EQ(reqs[0].Header("x-cos-security-token"), cred.token);
  const std::string auth = reqs[0].Header("Authorization");
  // The signature is derived from the secret key, but the key itself must never be sent.
  EXPECT_EQ(auth.find(cred.secretKey), std::string::npos);
  EXPECT_NE(auth.find("&q-header-list=content-length;content-type;host;x-cos-security-token&"),
            std::string::npos);

  // An empty stream stores an empty object; a key without a slash stays as it is.
  EXPECT_TRUE(UploadStreamToCos(*client, cred.bucket, "1D/objectsdata/empty", Bytes("")));
  EXPECT_EQ(store().Object(cred.bucket, "1D/objectsdata/empty"), "");
}

// Each case changes one piece of the issued credentials, or the bucket or key. The store answers
// 403, and its error code names what it refused.
TEST_F(KitAndStore, StoreRefusesWhatItDidNotGrant) {
  const auto cred = store().Issue("/1D/objectsdata/");
  struct Case {
    const char* name;
    StoreCredentials use;
    std::string bucket, key, code;
  } cases[] = {
      {"wrong secret", {cred.secretId, "guess", cred.token}, cred.bucket, "1D/objectsdata/x",
       "SignatureDoesNotMatch"},
      {"wrong token", {cred.secretId, cred.secretKey, "other"}, cred.bucket, "1D/objectsdata/x",
       "InvalidToken"},
      {"unknown key id", {"AKIDnobody", cred.secretKey, cred.token}, cred.bucket,
       "1D/objectsdata/x", "InvalidAccessKeyId"},
      {"outside the prefix", {cred.secretId, cred.secretKey, cred.token}, cred.bucket,
       "object/wmesh/x.drc", "AccessDenied"},
      {"other bucket", {cred.secretId, cred.secretKey, cred.token}, "other-99",
       "1D/objectsdata/x", "AccessDenied"},
  };
  for (const auto& c : cases) {
    StoreCredentials use = c.use;
    // The client is always built from the issued bucket and region, so every case reaches the
    // store; only c.bucket, used by the upload itself, can differ.
    use.bucket = cred.bucket;
    use.region = cred.region;
    auto client = Client(use);
    ASSERT_TRUE(client);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(UploadStreamToCos(*client, c.bucket, c.key, Bytes("x"))) << c.name;
    const std::string out = testing::internal::GetCapturedStdout();
    // The kit prints the status and error code; the next two checks make sure neither the secret
    // nor the token is printed with them.
    EXPECT_NE(out.find("HttpStatus=403\nErrorCode=" + c.code + "\n"), std::string::npos)
        << c.name << out;
    EXPECT_EQ(out.find(cred.secretKey), std::string::npos);
    EXPECT_EQ(out.find(cred.token), std::string::npos);
  }
  // No failed case stored anything under the key that was granted.
  EXPECT_FALSE(store().Object(cred.bucket, "1D/objectsdata/x"));
}

TEST_F(KitAndStore, NamesThatWouldMoveTheRequestAreRefused) {
  const auto cred = store().Issue("/1D/objectsdata/");
  // Each name contains a character that would change the URL's host or path: a slash, an @, a
  // space or a question mark.
  for (const std::string bucket : {"evil.example/x", "a@b", "a b", "a?b"}) {
    auto client = Client(cred);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(UploadStreamToCos(*client, bucket, "1D/objectsdata/x", Bytes("x"))) << bucket;
    testing::internal::GetCapturedStdout();
  }
  // Refusal happens before any connection is made, so the store records no request.
  EXPECT_TRUE(store().server().Requests().empty());
}

TEST_F(KitAndStore, OneClientServesSeveralThreads) {
  const auto cred = store().Issue("/object/wmesh/");
  auto client = Client(cred);
  ASSERT_TRUE(client);
  std::vector<std::thread> threads;
  // A vector of int, not bool, gives each thread its own element; vector<bool> packs bits
  // together, so writes to different elements could race.
  std::vector<int> ok(8, 0);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // Each thread uploads a different length and byte value, so a crossed-over upload would show
      // up in the checks below.
      ok[i] = UploadStreamToCos(*client, cred.bucket, "object/wmesh/h" + std::to_string(i) + ".drc",
                                Bytes(std::string(1000 + i, static_cast<char>('a' + i))));
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(ok[i]) << i;
    EXPECT_EQ(store().Object(cred.bucket, "object/wmesh/h" + std::to_string(i) + ".drc"),
              std::string(1000 + i, static_cast<char>('a' + i)));
  }
}

}  // namespace
}  // namespace testsupport
