// GetWMeshFromHandlesWithUpload through dlopen, over a stand-in scene, against
// the service and object-store stand-ins.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>

#include "maxhost_control.h"
#include "object_fixture.h"
#include "runtime/max_ostrivel_exports.h"
#include "scene_builder.h"

namespace testsupport {
namespace {

using nlohmann::json;

// One exported row, in the order Read takes the eight strings: the uv float count comes before the
// normal float count.
struct Row {
  std::string vertexFloats, uvFloats, normalFloats, triangles, materialId, key, hash, bounds;
};
// A node's handle text and its rows, one row per exported part.
struct Table {
  std::string handle;
  std::vector<Row> rows;
};

class UploadExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjectWorld::Get();  // settings first: the library reads them at load
    // Both worlds and the host scene are cleared before each test, so request counts, puts and
    // nodes start from nothing.
    ServiceWorld::Get().ResetAll();
    ObjectWorld::Get().Reset();
    MaxHost_Reset();
    // The library and its companion files are placed in a fresh tree, and the session cookie is
    // written before the library loads.
    tree = std::make_unique<BpyTree>(
        std::vector<std::string>{"max_ostrivel_2023.so", "libmaxhost.so", "libwinhost.so", "libcefhost.so"}, "plugin");
    tree->WriteCookieFile(CookieRecord("sid", "s3cr3t-session", ".ostrivel.example"));
    lib = std::make_unique<LoadedLibrary>(tree->bin() / "max_ostrivel_2023.so");
  }
  void TearDown() override {
    // The library is unloaded first, then the host scene is cleared.
    lib.reset();
    MaxHost_Reset();
  }

  ServiceStandIn& service() { return ServiceWorld::Get().service(Host::Production); }
  ObjectStoreStandIn& store() { return ObjectWorld::Get().store(); }

  // Calls the export with 0 as its third argument. The by-value vector keeps the handle array
  // alive for the call.
  char**** Upload(std::vector<int> handles, const char* stream = "stream-1") {
    return lib->Get<decltype(GetWMeshFromHandlesWithUpload)>("GetWMeshFromHandlesWithUpload")(
        handles.data(), static_cast<int>(handles.size()), 0, stream);
  }
  // Row 0 of each table holds the handle text and the row count as text; rows 1 to n hold eight
  // strings each. A count of "2" reads table[1] and table[2], and a non-numeric count makes stoi
  // throw.
  std::vector<Table> Read(char**** top, size_t count) {
    std::vector<Table> tables;
    for (size_t i = 0; i < count; ++i) {
      char*** table = top[i];
      Table t{table[0][0], {}};
      const int n = std::stoi(table[0][1]);
      for (int k = 1; k <= n; ++k) {
        char** r = table[k];
        t.rows.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]});
      }
      tables.push_back(t);
    }
    return tables;
  }
  std::vector<Table> UploadAndRead(std::vector<int> handles, const char* stream = "stream-1") {
    return Read(Upload(handles, stream), handles.size());
  }
  size_t DiffRequests() { return service().RequestsTo("/ostrivel/api/diff").size(); }
  size_t CredentialRequests() { return service().RequestsTo("/ostrivel/api/uploadobject/sts").size(); }
  // Counts only puts with an empty code; failed attempts carry a code, so in the retry test six
  // puts give a count of 1.
  size_t StoredPuts() {
    size_t n = 0;
    for (const auto& p : store().Puts()) n += p.code.empty();
    return n;
  }

  std::unique_ptr<BpyTree> tree;
  std::unique_ptr<LoadedLibrary> lib;
};

// Scaling every position gives each scale its own geometry and hash; with scale 2 the bounds
// report max x 2.
unsigned int ScaledCube(const char* name, float scale) {
  MeshArrays m = MeshArrays::Cube(true);
  for (float& p : m.positions) p *= scale;
  return m.Create(name);
}

TEST_F(UploadExport, UploadsMissingObjectsAndReportsThem) {
  const int a = static_cast<int>(ScaledCube("a", 1));
  const int b = static_cast<int>(ScaledCube("b", 2));
  auto tables = UploadAndRead({a, b});
  ASSERT_EQ(tables.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(tables[i].handle, std::to_string(i == 0 ? a : b));
    ASSERT_EQ(tables[i].rows.size(), 1u);
    const Row& r = tables[i].rows[0];
    // The hash is 32 characters long, and the stored key is built from it.
    EXPECT_EQ(r.hash.size(), 32u);
    EXPECT_EQ(r.key, "object/wmesh/" + r.hash + ".drc");
    EXPECT_TRUE(store().HasKey(r.key));
    EXPECT_EQ(r.triangles, "12");
    EXPECT_EQ(r.vertexFloats, "24");
    EXPECT_EQ(r.uvFloats, "16");     // uv count before the normal count
    EXPECT_EQ(r.normalFloats, "36");
    EXPECT_EQ(json::parse(r.bounds)["max"]["x"], i == 0 ? 1.0 : 2.0);
  }
  // One diff carries both hashes, and one credential request serves both uploads.
  EXPECT_EQ(DiffRequests(), 1u);
  EXPECT_EQ(CredentialRequests(), 1u);
  EXPECT_EQ(StoredPuts(), 2u);

  // A second pass finds everything held: nothing is uploaded, no credentials.
  auto again = UploadAndRead({a, b});
  // The second pass gives the same hash, and since the objects are held it makes no new credential
  // request and no new put.
  EXPECT_EQ(again[0].rows[0].hash, tables[0].rows[0].hash);
  EXPECT_EQ(CredentialRequests(), 1u);
  EXPECT_EQ(StoredPuts(), 2u);
}

TEST_F(UploadExport, CountZeroStillAsksTheDiffOnce) {
  // Even with no handles, the diff is posted once with an empty objects list, and with nothing
  // missing no credentials are fetched.
  char**** top = Upload({});
  EXPECT_NE(top, nullptr);
  auto diffs = service().RequestsTo("/ostrivel/api/diff");
  ASSERT_EQ(diffs.size(), 1u);
  EXPECT_EQ(json::parse(diffs[0].body), json::parse(R"({"objects":[]})"));
  EXPECT_EQ(CredentialRequests(), 0u);
}

TEST_F(UploadExport, NegativeCountAndNullHandlesReturnEmptyArrays) {
  auto* upload = lib->Get<decltype(GetWMeshFromHandlesWithUpload)>("GetWMeshFromHandlesWithUpload");
  // A negative count with null handles, and a positive count with null handles and a null stream,
  // both still return a non-null top array.
  EXPECT_NE(upload(nullptr, -3, 0, "s"), nullptr);
  EXPECT_NE(upload(nullptr, 4, 0, nullptr), nullptr);
}

TEST_F(UploadExport, SameHandleTwiceGivesTwoEqualTables) {
  const int a = static_cast<int>(ScaledCube("a", 1));
  auto tables = UploadAndRead({a, a});
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].rows[0].hash, tables[1].rows[0].hash);
  EXPECT_NE(tables[0].rows[0].hash, "-1");
  auto diff = json::parse(service().RequestsTo("/ostrivel/api/diff")[0].body);
  // The diff carries the hash once per table, but the object is put only once.
  EXPECT_EQ(diff["objects"].size(), 2u);  // the hash asked twice
  EXPECT_EQ(StoredPuts(), 1u);
}

// Two cubes of the same scale share a hash and one put; the stream changes the hash, as stream-2
// shows.
TEST_F(UploadExport, SharedGeometryIsUploadedOnce) {
  const int a = static_cast<int>(ScaledCube("a", 3));
  const int b = static_cast<int>(ScaledCube("b", 3));
  auto tables = UploadAndRead({a, b});
  EXPECT_EQ(tables[0].rows[0].hash, tables[1].rows[0].hash);
  EXPECT_NE(tables[0].rows[0].hash, "-1");
  EXPECT_EQ(StoredPuts(), 1u);
  // Under another stream the same geometry is another object.
  auto other = UploadAndRead({a}, "stream-2");
  EXPECT_NE(other[0].rows[0].hash, tables[0].rows[0].hash);
}

TEST_F(UploadExport, HeldMissingAndUnmentionedHashes) {
  const int a = static_cast<int>(ScaledCube("a", 1));
  const int b = static_cast<int>(ScaledCube("b", 2));
  const int c = static_cast<int>(ScaledCube("c", 3));
  // Learn the three hashes from a pass with no session: nothing is known
  // then, but the hashes stand in the object keys.
  tree->RemoveCookieFile();
  // Output printed while there is no session is captured and dropped.
  testing::internal::CaptureStdout();
  auto probe = UploadAndRead({a, b, c});
  testing::internal::GetCapturedStdout();
  tree->WriteCookieFile(CookieRecord("sid", "s3cr3t-session", ".ostrivel.example"));
  // -1 marks a part whose stored state is not known.
  ASSERT_EQ(probe[0].rows[0].hash, "-1");
  // The key is the 13-character "object/wmesh/" prefix followed by the 32-character hash, so
  // substr(13, 32) recovers the hash even when the hash column says -1.
  const auto hashOf = [](const Row& r) { return r.key.substr(13, 32); };
  // The reply marks a held and b missing and leaves c out, so only b is put and c stays -1.
  service().Script("POST", "/ostrivel/api/diff",
                   {{200, "{\"" + hashOf(probe[0].rows[0]) + "\":true,\"" +
                              hashOf(probe[1].rows[0]) + "\":false}"}});
  auto tables = UploadAndRead({a, b, c});
  EXPECT_EQ(tables[0].rows[0].hash, hashOf(probe[0].rows[0]));  // held
  EXPECT_EQ(tables[1].rows[0].hash, hashOf(probe[1].rows[0]));  // uploaded
  EXPECT_EQ(tables[2].rows[0].hash, "-1");                      // not mentioned
  EXPECT_EQ(StoredPuts(), 1u);
}

TEST_F(UploadExport, NoSessionSendsNoCredentialRequest) {
  const int a = static_cast<int>(ScaledCube("a", 1));
  // With the cookie file gone there is no session, and the export stops before any request.
  tree->RemoveCookieFile();
  testing::internal::CaptureStdout();
  auto tables = UploadAndRead({a});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(tables[0].rows[0].hash, "-1");
  EXPECT_EQ(DiffRequests(), 0u);  // without a cookie the diff is not even sent
  EXPECT_EQ(CredentialRequests(), 0u);
  EXPECT_TRUE(store().Puts().empty());
}

TEST_F(UploadExport, CredentialsFailingFiveTimesThenSucceeding) {
  const int a = static_cast<int>(ScaledCube("a", 1));
  const StoreCredentials c = store().Issue("/object/wmesh/");
  const std::string granted = json{{"path", "/object/wmesh/*"},
                                   {"region", c.region},
                                   {"tempAccessKeyId", c.secretId},
                                   {"tempAccessKeySecret", c.secretKey},
                                   {"securityToken", c.token},
                                   {"physicalBucketName", c.bucket}}
                                  .dump();
  // Five 500 replies, then a grant, make six credential requests in total; the upload goes through
  // after the sixth.
  std::vector<Reply> replies(5, Reply{500, "{}"});
  replies.push_back({200, granted});
  service().Script("GET", "/ostrivel/api/uploadobject/sts", replies);
  auto tables = UploadAndRead({a});
  EXPECT_EQ(CredentialRequests(), 6u);
  EXPECT_NE(tables[0].rows[0].hash, "-1");
  EXPECT_EQ(StoredPuts(), 1u);

  // Six failures: no upload at all.
  ServiceWorld::Get().ResetAll();
  ObjectWorld::Get().Reset();
  // With only failing replies, the credential request is still made six times, and then no object
  // is put.
  service().Script("GET", "/ostrivel/api/uploadobject/sts", {{500, "{}"}});
  tables = UploadAndRead({static_cast<int>(ScaledCube("b", 2))});
  EXPECT_EQ(CredentialRequests(), 6u);
  EXPECT_EQ(tables[0].rows[0].hash, "-1");
  EXPECT_TRUE(store().Puts().empty());
}

TEST_F(UploadExport, ObjectFailingThreeAttemptsShowsMinusOne) {
  const int a = static_cast<int>(ScaledCube("a", 1));
  // The next three puts fail, so three attempts are recorded and the part reports -1.
  store().FailNextUploads(3);
  testing::internal::CaptureStdout();
  auto tables = UploadAndRead({a});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(tables[0].rows[0].hash, "-1");
  EXPECT_EQ(store().Puts().size(), 3u);
  // The captured output must not contain the cookie's session value.
  EXPECT_EQ(out.find("s3cr3t"), std::string::npos);
  // Two failures, then the third attempt stores it.
  store().FailNextUploads(2);
  testing::internal::CaptureStdout();
  tables = UploadAndRead({a});
  testing::internal::GetCapturedStdout();
  EXPECT_NE(tables[0].rows[0].hash, "-1");
  EXPECT_EQ(StoredPuts(), 1u);
}

TEST_F(UploadExport, MissingNodesAndEmptyMeshes) {
  // One node cannot become a mesh, one handle names no node, and one handle is negative. The first
  // two give tables with no rows, the unknown and negative handles are echoed back as given, and
  // nothing asks for credentials.
  const int shape = static_cast<int>(MeshArrays::Cube().Create("shape", MAXHOST_NOT_CONVERTIBLE));
  auto tables = UploadAndRead({987654, shape, -5});
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].handle, "987654");
  EXPECT_TRUE(tables[0].rows.empty());
  EXPECT_TRUE(tables[1].rows.empty());
  EXPECT_EQ(tables[2].handle, "-5");
  EXPECT_EQ(CredentialRequests(), 0u);
}

TEST_F(UploadExport, MultiMaterialPartsAreSeparateObjects) {
  MeshArrays m = MeshArrays::Cube(true);
  // Faces 0–5 get material id 0 and faces 6–11 get id 2, so the node splits into two parts of six
  // triangles, each with its own hash and put.
  for (int i = 0; i < 12; ++i) m.matIds[i] = i < 6 ? 0 : 2;
  const unsigned int h = m.Create("multi");
  const char* slots[] = {"(1) Wood", "(2) Steel", "(3) Glass"};
  // A null filled list is passed, as SetMultiMaterial does for an empty one.
  ASSERT_EQ(MaxHost_SetMultiMaterial(h, "mm", 3, slots, nullptr), 1);
  auto tables = UploadAndRead({static_cast<int>(h)});
  ASSERT_EQ(tables[0].rows.size(), 2u);
  EXPECT_NE(tables[0].rows[0].hash, tables[0].rows[1].hash);
  EXPECT_EQ(tables[0].rows[0].triangles, "6");
  EXPECT_EQ(StoredPuts(), 2u);
}

TEST_F(UploadExport, ReleaseAllMemoryKeepsTheTopArray) {
  const int a = static_cast<int>(ScaledCube("a", 1));
  char**** top = Upload({a});
  lib->Get<decltype(ReleaseAllMemory)>("ReleaseAllMemory")();
  // The top array lives until unload; reading its entry (a freed table's
  // address) is allowed, following it is not.
  char*** volatile entry = top[0];
  (void)entry;
  // The manager's release export is also called after ReleaseAllMemory.
  lib->Get<decltype(ReleaseWMeshManagerMemmory)>("ReleaseWMeshManagerMemmory")();
}

// Extracted on a pool thread: a part Draco cannot encode is not asked about,
// not uploaded and not reported held, whatever the service says; the good
// node beside it goes up as usual.
TEST_F(UploadExport, PartsDracoCannotEncodeAreNeverUploadedNorHeld) {
  MeshArrays nan = MeshArrays::Cube(true);
  // One position coordinate of the first cube becomes NaN, and one texture coordinate of the
  // second; flat has two triangles that each repeat a vertex.
  nan.positions[4] = std::numeric_limits<float>::quiet_NaN();
  MeshArrays nanUv = MeshArrays::Cube(true);
  nanUv.texVerts[0] = std::numeric_limits<float>::quiet_NaN();
  MeshArrays flat;
  flat.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  flat.faces = {0, 0, 1, 1, 2, 2};
  flat.matIds = {0, 0};
  const int bad[] = {static_cast<int>(nan.Create("nan")), static_cast<int>(nanUv.Create("uv")),
                     static_cast<int>(flat.Create("flat"))};
  const int good = static_cast<int>(ScaledCube("good", 1));

  // The good node sits between bad ones, so the table order is seen to follow the handle order.
  auto tables = UploadAndRead({bad[0], good, bad[1], bad[2]});
  ASSERT_EQ(tables.size(), 4u);
  // Each bad node still yields one row, with hash -1; the flat mesh still reports its 2 triangles.
  for (size_t i : {0u, 2u, 3u}) {
    ASSERT_EQ(tables[i].rows.size(), 1u) << i;
    EXPECT_EQ(tables[i].rows[0].hash, "-1") << i;
  }
  EXPECT_EQ(tables[3].rows[0].triangles, "2");
  const Row& stored = tables[1].rows[0];
  EXPECT_NE(stored.hash, "-1");
  EXPECT_EQ(StoredPuts(), 1u);
  // Only one put reaches the store at all, so no bad part was even attempted.
  EXPECT_EQ(store().Puts().size(), 1u);
  auto diff = json::parse(service().RequestsTo("/ostrivel/api/diff")[0].body);
  // The diff asks for the good hash alone.
  EXPECT_EQ(diff["objects"], json::array({stored.hash}));

  // Even a service that claims to hold every hash does not make them held.
  service().Script("POST", "/ostrivel/api/diff",
                   {{200, "{\"" + tables[0].rows[0].key.substr(13, 32) + "\":true}"}});
  tables = UploadAndRead({bad[0]});
  EXPECT_EQ(tables[0].rows[0].hash, "-1");
}

}  // namespace
}  // namespace testsupport
