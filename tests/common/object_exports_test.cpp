// The object service through the exports of ostrivel_common, loaded with
// dlopen: diff and status queries, object batch uploads on both roads, and
// the kit's stream factories.
#include <Poco/URIStreamOpener.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "object_fixture.h"
#include "ostrivel_common_exports.h"

namespace testsupport {
namespace {

using nlohmann::json;

// A granted path as a query value: its slashes are the only bytes to encode.
std::string Slashes(std::string path) {
  // Example: /1D/objectsdata/x becomes %2F1D%2Fobjectsdata%2Fx; the next search starts at the
  // inserted %, so it moves past the replacement.
  for (auto at = path.find('/'); at != std::string::npos; at = path.find('/', at))
    path.replace(at, 1, "%2F");
  return path;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Wraps the exports so each returns its text already freed through Take.
class ObjectExports : public ObjectLibTest {
 protected:
  std::string Diff(int env, const char* streamId, const char* ids) {
    return Take(Export<decltype(GetDiffFromServer)>("GetDiffFromServer")(env, streamId, ids));
  }
  std::string Status(int env, const char* ids) {
    return Take(Export<decltype(GetUploadDataStatus)>("GetUploadDataStatus")(env, ids));
  }
  // The block goes with its explicit length, so NUL bytes inside it are kept; branchType defaults
  // to 0.
  std::string Upload(int env, const char* streamId, const std::string& data, int async,
                     int branchType = 0) {
    return Take(Export<decltype(UploadDataToServer)>("UploadDataToServer")(
        env, streamId, data.data(), static_cast<int>(data.size()), async, branchType));
  }
  // Everything the three hosts and the store received.
  size_t RequestCount() {
    size_t n = store().server().Requests().size();
    for (Host h : {Host::Production, Host::Beta, Host::Test}) n += service(h).Requests().size();
    return n;
  }
  // Valid credentials for the store, one member replaced, as the next grant of the test host.
  void GrantWith(const std::string& member, const std::string& value) {
    // Issues working credentials from the store for the objectsdata prefix, so the one replaced
    // member is the only thing that can make the grant fail.
    const auto c = store().Issue("/1D/objectsdata/");
    json grant = {{"path", "/1D/objectsdata/x"}, {"region", c.region},
                  {"tempAccessKeyId", c.secretId}, {"tempAccessKeySecret", c.secretKey},
                  {"securityToken", c.token}, {"physicalBucketName", c.bucket}};
    grant[member] = value;
    // Scripts the test host, which environment 2 asks for credentials on the storage road.
    service(Host::Test).Script("GET", "/ostrivel/api/uploadobject/sts", {{200, grant.dump()}});
  }
  // Not one secret of the object store or the session in `text`.
  void ExpectNoSecret(const std::string& text) {
    // s3cr3t is in the session cookie's value; the loop adds each secret key and token the object
    // service issued.
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    for (const auto& c : objects().Issued()) {
      EXPECT_EQ(text.find(c.secretKey), std::string::npos) << text;
      EXPECT_EQ(text.find(c.token), std::string::npos) << text;
    }
  }
};

TEST_F(ObjectExports, DiffAsksWithTheIdentifierList) {
  objects().Hold("s 1", "a");
  // Whitespace separates identifiers: runs of spaces collapse, an empty or null list sends an
  // empty array, and a tab stays inside one identifier.
  struct Case {
    const char* ids;
    json sent;
    json answer;
  } cases[] = {
      {" a  b ", json{"a", "b"}, {{"a", true}, {"b", false}}},
      {"", json::array(), json::object()},
      {nullptr, json::array(), json::object()},
      {"a\tb", json{"a\tb"}, {{"a\tb", false}}},
  };
  for (const auto& c : cases) {
    ServiceWorld::Get().ResetAll();
    objects().AttachTo(service());
    EXPECT_EQ(json::parse(Diff(0, "s 1", c.ids)), c.answer) << (c.ids ? c.ids : "null");
    const auto reqs = service().Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    // The stream id s 1 goes into the query percent-encoded, its space as %20.
    EXPECT_EQ(reqs[0].target, "/ostrivel/api/diff?streamId=s%201");
    EXPECT_EQ(reqs[0].body, json({{"objects", c.sent}}).dump());
    EXPECT_EQ(reqs[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[0].Header("Cookie"), kCookie);
  }
}

TEST_F(ObjectExports, StatusAsksWithABareList) {
  // An async upload queues a job; its id is then asked for together with an unknown one, with
  // extra spaces around both.
  const std::string queued = Upload(0, "s", "batch", 1);
  const std::string id = json::parse(queued).at("id");
  const std::string ids = " " + id + "  nope ";
  EXPECT_EQ(json::parse(Status(0, ids.c_str())), json({{id, "done"}, {"nope", "unknown"}}));
  const auto reqs = service().RequestsTo("/ostrivel/objects/asyncresult/batch");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, "/ostrivel/objects/asyncresult/batch");
  // The status body is a bare JSON array of ids, where the diff wraps its list in an objects
  // member.
  EXPECT_EQ(reqs[0].body, json({id, "nope"}).dump());
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[0].Header("Cookie"), kCookie);
  // An empty list still makes a request, with body [], and returns {}.
  EXPECT_EQ(Status(0, ""), "{}");
  EXPECT_EQ(service().RequestsTo("/ostrivel/objects/asyncresult/batch").back().body, "[]");
}

TEST_F(ObjectExports, QueryFailures) {
  // Each reply serves both queries: a 404, a 201 and a reply marked by its fifth field all give
  // Error: 0, while a body holding a NUL comes back cut at that byte.
  const std::pair<Reply, std::string> replies[] = {
      {{404, "{\"a\":true}"}, "Error: 0"},
      {{201, "{}"}, "Error: 0"},
      {{200, "x", "text/plain", "", true}, "Error: 0"},
      {{200, std::string("{\"a\"\0:1}", 8)}, "{\"a\""},
  };
  for (const auto& [reply, expected] : replies) {
    service().Script("POST", "/ostrivel/api/diff", {reply});
    service().Script("POST", "/ostrivel/objects/asyncresult/batch", {reply});
    EXPECT_EQ(Diff(0, "s", "a"), expected) << reply.status;
    EXPECT_EQ(Status(0, "a"), expected) << reply.status;
  }
  ServiceWorld::Get().ResetAll();
  // Identifiers that are not valid UTF-8 make both exports fail with Error: Exception before any
  // request is made.
  EXPECT_EQ(Diff(0, "s", "ok bad\xC3("), "Error: Exception");
  EXPECT_EQ(Status(0, "\xFF"), "Error: Exception");
  EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(ObjectExports, WithoutSessionNothingIsSent) {
  // Without the cookie file every export returns Error: Lost Cookies, for a direct and a
  // storage-sized upload alike, and neither host nor store is contacted.
  tree->RemoveCookieFile();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Diff(0, "s", "a"), "Error: Lost Cookies");
  EXPECT_EQ(Status(0, "a"), "Error: Lost Cookies");
  EXPECT_EQ(Upload(0, "s", "x", 0), "Error: Lost Cookies");
  EXPECT_EQ(Upload(2, "s", std::string(0x100001, 'x'), 0), "Error: Lost Cookies");
  // The captured message is discarded; only the results and the silence of the network are
  // checked.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(RequestCount(), 0u);
}

// Which road a block takes, by environment and size.
TEST_F(ObjectExports, DirectUploadLimit) {
  // 0x100000 is 1 MiB and 0x3100000 is 49 MiB: the table puts the direct limit at 1 MiB for
  // environment 2 and at 49 MiB for 0 and 1, with any async value other than 0 counting as async.
  struct Case {
    int env;
    size_t size;
    int async;
    bool direct;
    Host host;
  } cases[] = {
      {2, 0x100000, 0, true, Host::Test},
      {2, 0x100001, 0, false, Host::Test},
      {2, 0x100001, 5, false, Host::Test},
      {0, 0x3100000, 1, true, Host::Production},
      {1, 0x3100001, 0, false, Host::Beta},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.env) + "/" + std::to_string(c.size));
    ServiceWorld::Get().ResetAll();
    ObjectWorld::Get().Reset();
    std::string data(c.size, 'd');
    // A NUL first byte and a 0xFF last byte show that the block is sent by length, not as a C
    // string.
    data[0] = '\0';
    data.back() = '\xff';
    // branchType -1 checks that a negative value reaches the query unchanged.
    const std::string text = Upload(c.env, "s 1", data, c.async, -1);
    const json reply = json::parse(text, nullptr, false);
    ASSERT_FALSE(reply.is_discarded()) << text;
    const auto uploads = objects().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(reply.at("id"), uploads[0].id);
    EXPECT_TRUE(uploads[0].data == data);
    EXPECT_EQ(uploads[0].async, c.async != 0);
    // Async uploads post to the async path, others to the plain one, on the host that belongs to
    // the environment.
    const std::string path = c.async ? "/ostrivel/objects/async" : "/ostrivel/objects";
    const auto posts = service(c.host).RequestsTo(path);
    ASSERT_EQ(posts.size(), 1u);
    // Both roads post with the gzip content type and the session cookie.
    EXPECT_EQ(posts[0].Header("Content-Type"), "application/gzip");
    EXPECT_EQ(posts[0].Header("Cookie"), kCookie);
    // On the direct road the block itself is the body, the store is not used and the host gets
    // this one request only.
    if (c.direct) {
      EXPECT_EQ(posts[0].Query(), "streamId=s%201&branchType=-1");
      EXPECT_EQ(posts[0].body.size(), c.size);
      EXPECT_TRUE(store().Puts().empty());
      EXPECT_EQ(service(c.host).Requests().size(), 1u);
    } else {
      // On the storage road the host first grants credentials for the objectsdata prefix, then the
      // block goes to the store in one PUT.
      const auto sts = service(c.host).RequestsTo("/ostrivel/api/uploadobject/sts");
      ASSERT_EQ(sts.size(), 1u);
      EXPECT_EQ(sts[0].Query(), "prefix=%2F1D%2Fobjectsdata%2F");
      EXPECT_EQ(sts[0].Header("Cookie"), kCookie);
      const auto puts = store().Puts();
      ASSERT_EQ(puts.size(), 1u);
      EXPECT_EQ(puts[0].code, "");
      EXPECT_EQ(puts[0].size, c.size);
      // The follow-up post names the stored object by its path, slashes encoded, and carries an
      // empty body.
      EXPECT_EQ(posts[0].Query(),
                "streamId=s%201&branchType=-1&path=" + Slashes(uploads[0].path));
      EXPECT_EQ(posts[0].body, "");
    }
  }
}

TEST_F(ObjectExports, SmallBlocksGoWhole) {
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"NUL bytes", std::string("\0a\0b\0", 5)},
      {"binary", std::string("\x1f\x8b\x08\x00\xff\r\n", 7)},
  };
  for (const auto& c : cases) {
    ServiceWorld::Get().ResetAll();
    ObjectWorld::Get().Reset();
    // branchType 3 lands in the query, and the reply reports the byte count, 0 for the empty
    // block.
    EXPECT_EQ(json::parse(Upload(0, "s", c.data, 0, 3)).at("bytes"), c.data.size()) << c.name;
    const auto posts = service().RequestsTo("/ostrivel/objects");
    ASSERT_EQ(posts.size(), 1u) << c.name;
    EXPECT_EQ(posts[0].body, c.data) << c.name;
    EXPECT_EQ(posts[0].Query(), "streamId=s&branchType=3");
  }
  // A null block of length 0 is empty; one with a length is refused.
  ServiceWorld::Get().ResetAll();
  ObjectWorld::Get().Reset();
  // A null stream id with null data and length 0 still uploads, sending an empty streamId.
  EXPECT_EQ(json::parse(Take(Export<decltype(UploadDataToServer)>("UploadDataToServer")(
                             0, nullptr, nullptr, 0, 0, 0)))
                .at("bytes"),
            0);
  EXPECT_EQ(service().RequestsTo("/ostrivel/objects")[0].Query(), "streamId=&branchType=0");
  // Null data with a length of 4 is refused without a request.
  EXPECT_EQ(Take(Export<decltype(UploadDataToServer)>("UploadDataToServer")(0, "s", nullptr, 4, 0, 0)),
            "Error: Exception");
}

TEST_F(ObjectExports, NegativeLengthSendsNothing) {
  // -1 and INT_MIN are both refused before anything is sent.
  for (int length : {-1, -2147483647 - 1}) {
    EXPECT_EQ(Take(Export<decltype(UploadDataToServer)>("UploadDataToServer")(0, "s", "abc", length, 0, 0)),
              "Error: Exception");
  }
  EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(ObjectExports, DirectRoadFailureIsErrorZero) {
  // Each of these statuses, 201 included, gives Error: 0 on the direct road.
  for (int status : {500, 201, 404}) {
    service().Script("POST", "/ostrivel/objects", {{status, "{}"}});
    EXPECT_EQ(Upload(0, "s", "x", 0), "Error: 0") << status;
  }
}

// The storage road with the whole cast: credentials, a signed PUT, the follow-up.
TEST_F(ObjectExports, StorageRoadEndToEnd) {
  // Makes the object service check the session cookie, which the end of the test relies on to
  // refuse another session.
  objects().RequireCookie(kCookie);
  std::string data(0x100000 + 1, '\0');
  // A byte pattern of i times 7, one byte over 1 MiB, so environment 2 takes the storage road and
  // any change to the bytes would show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  testing::internal::CaptureStdout();
  // The & in the stream id must survive being passed on, and branch type 2 arrives at the service
  // as the string 2.
  const std::string reply = Upload(2, "stream&1", data, 0, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  // A successful upload prints nothing.
  EXPECT_EQ(out, "");
  const auto uploads = objects().Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(json::parse(reply), json({{"id", uploads[0].id}, {"bytes", data.size()}}));
  EXPECT_EQ(uploads[0].streamId, "stream&1");
  EXPECT_EQ(uploads[0].branchType, "2");
  EXPECT_TRUE(uploads[0].data == data);
  const auto issued = objects().Issued();
  ASSERT_EQ(issued.size(), 1u);
  const auto stored = store().server().Requests();
  ASSERT_EQ(stored.size(), 1u);
  // The PUT carries the issued security token and goes to the granted path inside the granted
  // bucket.
  EXPECT_EQ(stored[0].Header("x-cos-security-token"), issued[0].token);
  EXPECT_EQ(stored[0].path, "/" + issued[0].bucket + uploads[0].path);
  ExpectNoSecret(reply);
  // Nothing failed, so no line was written to the debug file.
  EXPECT_FALSE(fs::exists(ObjectWorld::Get().debugFile()));
  // The service tells who asks: another session gets no credentials.
  tree->WriteCookieFile(CookieRecord("sid", "someone-else", ".ostrivel.example"));
  // The grant is refused for the other session, so no PUT follows and the store still has only the
  // first.
  EXPECT_EQ(Upload(2, "s", data, 0), "Error: Get STS failed");
  EXPECT_EQ(store().Puts().size(), 1u);
}

TEST_F(ObjectExports, StorageRoadFailures) {
  // One byte over 1 MiB, so environment 2 takes the storage road in every case.
  const std::string big(0x100001, 'b');
  // Refused or unreadable grants give Get STS failed; grants that arrive but lack members, hold CR
  // or LF in a credential, or carry dot segments in the path give Upload to COS failed with no
  // PUT; a refused follow-up comes after one PUT.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string result;
    size_t puts;
    size_t followUps;
  } cases[] = {
      {"credentials refused",
       [&] { service(Host::Test).Script("GET", "/ostrivel/api/uploadobject/sts", {{403, "{}"}}); },
       "Error: Get STS failed", 0, 0},
      {"credentials not JSON",
       [&] { service(Host::Test).Script("GET", "/ostrivel/api/uploadobject/sts", {{200, "<x>"}}); },
       "Error: Get STS failed", 0, 0},
      {"credentials without path, bucket or region",
       [&] { service(Host::Test).Script("GET", "/ostrivel/api/uploadobject/sts", {{200, "{}"}}); },
       "Error: Upload to COS failed", 0, 0},
      {"empty region", [&] { GrantWith("region", ""); }, "Error: Upload to COS failed", 0, 0},
      {"CR LF in the token", [&] { GrantWith("securityToken", "t\r\nX-Injected: 1"); },
       "Error: Upload to COS failed", 0, 0},
      {"LF in the secret key", [&] { GrantWith("tempAccessKeySecret", "k\nX-Injected: 1"); },
       "Error: Upload to COS failed", 0, 0},
      {"bare CR in the key id", [&] { GrantWith("tempAccessKeyId", "AKID\r1"); },
       "Error: Upload to COS failed", 0, 0},
      {"path climbing out of the bucket",
       [&] { GrantWith("path", "/1D/objectsdata/../../../models-9999/x"); },
       "Error: Upload to COS failed", 0, 0},
      {"path with a dot segment", [&] { GrantWith("path", "/1D/./objectsdata/x"); },
       "Error: Upload to COS failed", 0, 0},
      {"follow-up refused",
       [&] { service(Host::Test).Script("POST", "/ostrivel/objects", {{500, "{}"}}); },
       "Error: Upload to COS failed", 1, 1},
  };
  for (const auto& c : cases) {
    ServiceWorld::Get().ResetAll();
    ObjectWorld::Get().Reset();
    c.arrange();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Upload(2, "s", big, 0), c.result) << c.name;
    // Whatever is printed on a failure must hold no issued secret.
    ExpectNoSecret(testing::internal::GetCapturedStdout());
    EXPECT_EQ(store().Puts().size(), c.puts) << c.name;
    EXPECT_EQ(store().server().Requests().size(), c.puts) << c.name;
    EXPECT_EQ(service(Host::Test).RequestsTo("/ostrivel/objects").size(), c.followUps) << c.name;
  }
  // The object the follow-up could not announce stays in the store.
  const auto issued = objects().Issued();
  ASSERT_EQ(issued.size(), 1u);
  EXPECT_EQ(store().Puts().back().code, "");
}

TEST_F(ObjectExports, FailingStoreReportsSixLinesAndOneFileLine) {
  // A line already in the debug file checks that the failure line is appended after it with CRLF,
  // not written over it.
  std::ofstream(ObjectWorld::Get().debugFile(), std::ios::binary) << "earlier line\r\n";
  // One 503 SlowDown from the store; 49 MiB plus one byte on production takes the storage road.
  store().FailNextUploads(1, 503, "SlowDown");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Upload(0, "s", std::string(0x3100001, 'z'), 1), "Error: Upload to COS failed");
  const std::string out = testing::internal::GetCapturedStdout();
  const auto puts = store().Puts();
  ASSERT_EQ(puts.size(), 1u);
  const std::string requestId = puts[0].requestId;
  EXPECT_FALSE(requestId.empty());
  const std::string resource = "/" + puts[0].bucket + "/" + puts[0].key;
  const std::string message = "The store refused the request: SlowDown";
  // Six lines: status, code, message, resource, request id, and a trace id built from the request
  // id.
  EXPECT_EQ(out, "HttpStatus=503\nErrorCode=SlowDown\nErrorMsg=" + message +
                     "\nResourceAddr=" + resource + "\nXCosRequestId=" + requestId +
                     "\nXCosTraceId=trace-" + requestId + "\n");
  // The file gets one line with the code and message only.
  EXPECT_EQ(ReadFile(ObjectWorld::Get().debugFile()),
            "earlier line\r\nPutObjectByStream failed, ErrorCode=SlowDown, ErrorMsg=" + message +
                "\r\n");
  // After a failed PUT no follow-up announces the object.
  EXPECT_TRUE(service().RequestsTo("/ostrivel/objects/async").empty());
  ExpectNoSecret(out);
  ExpectNoSecret(ReadFile(ObjectWorld::Get().debugFile()));
  // The next upload goes through again.
  testing::internal::CaptureStdout();
  // The failure affects only that upload: the next one is queued and prints nothing.
  EXPECT_NE(Upload(2, "s", std::string(0x100001, 'z'), 1).find("queued"), std::string::npos);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A store that answers oddly or echoes what it was sent: no crash, its status
// as sent, a body too large or too deep left unread, no credential printed.
TEST_F(ObjectExports, HostileStoreReplies) {
  ServiceStandIn hostile(&ServiceWorld::Get().ca(), 1);
  const std::string endpoint = "https://127.0.0.1:" + std::to_string(hostile.port()) + "/{bucket}";
  setenv("OSTRIVEL_COS_ENDPOINT", endpoint.c_str(), 1);
  // Only the reloaded copy uses the hostile endpoint; the setting is put back at once so later
  // reloads use the real store.
  Reload();
  setenv("OSTRIVEL_COS_ENDPOINT", store().Endpoint().c_str(), 1);
  std::string deep, shallowButDeepEnough;
  // 100,000 nested elements and 100 nested elements, both expected to be left unread.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100; ++i) shallowButDeepEnough += "<a>";
  // The lines expected when the error reply cannot be read: an empty code and a fixed message.
  const std::string unreadable = "\nErrorCode=\nErrorMsg=unreadable error reply\n";
  struct Case {
    const char* name;
    int status;
    std::string body;  // "echo": the request's headers as the message
    std::string lines;
  } cases[] = {
      {"status above 511", 600, StoreErrorXml("Odd", "odd", "/r", "i"),
       "HttpStatus=600\nErrorCode=Odd\nErrorMsg=odd\n"},
      {"highest status", 999, "", "HttpStatus=999\nErrorCode=\nErrorMsg=\n"},
      {"100,000 levels", 400, "<Error>" + deep, "HttpStatus=400" + unreadable},
      {"100 levels", 400, "<Error>" + shallowButDeepEnough, "HttpStatus=400" + unreadable},
      {"1 MB message", 400, StoreErrorXml("Big", std::string(1 << 20, 'm'), "/r", "i"),
       "HttpStatus=400" + unreadable},
      {"echo of the headers", 403, "echo", "HttpStatus=403\nErrorCode=Echo\nErrorMsg="},
  };
  for (const auto& c : cases) {
    // The handler captures c by reference and is replaced each round before that round's upload.
    hostile.SetHandler([&](const httplib::Request& req, httplib::Response& res) {
      res.status = c.status;
      std::string body = c.body;
      // The echo case puts every request header into the message, so ExpectNoSecret below checks
      // that none of them is printed.
      if (body == "echo") {
        std::string headers;
        for (const auto& [name, value] : req.headers) headers += name + ": " + value + "; ";
        body = StoreErrorXml("Echo", headers, req.path, "i");
      }
      res.set_content(body, "application/xml");
      return true;
    });
    fs::remove(ObjectWorld::Get().debugFile());
    testing::internal::CaptureStdout();
    EXPECT_EQ(Upload(2, "s", std::string(0x100001, 'h'), 0), "Error: Upload to COS failed")
        << c.name;
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind at 0 checks that the output starts with the expected lines; the echo case stops at
    // ErrorMsg= since the message that follows is the headers.
    EXPECT_EQ(out.rfind(c.lines, 0), 0u) << c.name << ": " << out.substr(0, 200);
    ExpectNoSecret(out);
    ExpectNoSecret(ReadFile(ObjectWorld::Get().debugFile()));
  }
  // Every case reached the store, and the last request still carried a security token header.
  ASSERT_EQ(hostile.Requests().size(), std::size(cases));
  EXPECT_FALSE(hostile.Requests().back().Header("x-cos-security-token").empty());
}

TEST_F(ObjectExports, UnwritableFailureFileChangesNothingElse) {
  // A directory where a file is expected, then a file inside a directory that does not exist.
  const fs::path dir = ServiceWorld::Get().dir() / "not-a-file";
  fs::create_directories(dir);
  // Only the reloaded copy uses the path, and the real one is put back at once.
  for (const fs::path& file : {dir, dir / "missing" / "cos-debug.txt"}) {
    setenv("OSTRIVEL_COS_DEBUG_FILE", file.c_str(), 1);
    Reload();
    setenv("OSTRIVEL_COS_DEBUG_FILE", ObjectWorld::Get().debugFile().c_str(), 1);
    store().FailNextUploads(1, 500, "InternalError");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Upload(2, "s", std::string(0x100001, 'u'), 0), "Error: Upload to COS failed");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("HttpStatus=500\nErrorCode=InternalError\n", 0), 0u) << out;
    // A debug file that cannot be written changes nothing on disk: the directory stays and the
    // missing one is not created.
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_FALSE(fs::exists(dir / "missing"));
  }
}

TEST_F(ObjectExports, UntrustedStoreIsNotTalkedTo) {
  // Its certificate does not come from the world's CA, so the connection fails before any request
  // and the status shows as -1.
  ObjectStoreStandIn impostor(nullptr);  // self-signed
  setenv("OSTRIVEL_COS_ENDPOINT", impostor.Endpoint().c_str(), 1);
  Reload();
  setenv("OSTRIVEL_COS_ENDPOINT", store().Endpoint().c_str(), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Upload(2, "s", std::string(0x100001, 'u'), 0), "Error: Upload to COS failed");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("HttpStatus=-1\nErrorCode=\nErrorMsg=", 0), 0u) << out;
  EXPECT_TRUE(impostor.server().Requests().empty());
}

TEST_F(ObjectExports, TheStoresNameIsCheckedInItsAlternativeNamesOnly) {
  // Each case pairs a certificate's common and alternative names with the host asked for; whether
  // the store is reached must follow accepted.
  for (const auto& c : kNameCheckCases) {
    SCOPED_TRACE(c.what);
    ObjectStoreStandIn named(ServiceWorld::Get().ca().IssueServerCert(c.commonName, c.altNames));
    setenv("OSTRIVEL_COS_ENDPOINT", named.Endpoint(c.host).c_str(), 1);
    Reload();
    setenv("OSTRIVEL_COS_ENDPOINT", store().Endpoint().c_str(), 1);
    testing::internal::CaptureStdout();
    // The store knows none of the credentials: what it is sent fails, but it is sent.
    EXPECT_EQ(Upload(2, "s", std::string(0x100001, 'u'), 0), "Error: Upload to COS failed");
    testing::internal::GetCapturedStdout();
    // A request reaching the store shows that its name was accepted.
    EXPECT_EQ(named.server().Requests().empty(), !c.accepted);
  }
}

TEST_F(ObjectExports, StreamFactoriesComeAndGo) {
  // The Poco opener is one per process, shared by every loaded copy of the library.
  auto& opener = Poco::URIStreamOpener::defaultOpener();
  auto unregister = Export<decltype(UnregisterHTTPStreamFactory)>("UnregisterHTTPStreamFactory");
  // Before any upload of this library, and twice: nothing to report.
  unregister();
  unregister();
  EXPECT_FALSE(opener.supportsScheme("http"));
  EXPECT_FALSE(opener.supportsScheme("https"));
  // The first client of the library registers both for the process.
  EXPECT_NE(Upload(2, "s", std::string(0x100001, 'f'), 0).find("bytes"), std::string::npos);
  EXPECT_TRUE(opener.supportsScheme("http"));
  EXPECT_TRUE(opener.supportsScheme("https"));
  unregister();
  EXPECT_FALSE(opener.supportsScheme("http"));
  EXPECT_FALSE(opener.supportsScheme("https"));
  unregister();
  // Later clients of the same library do not register them again.
  EXPECT_NE(Upload(2, "s", std::string(0x100001, 'f'), 0).find("bytes"), std::string::npos);
  EXPECT_FALSE(opener.supportsScheme("http"));
}

}  // namespace
}  // namespace testsupport
