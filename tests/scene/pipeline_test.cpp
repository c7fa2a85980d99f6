// The upload pipeline's stages in process: reading the diff reply, putting
// one object, and uploading in batches.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>

#include "bpy_tree.h"
#include "cos_upload.h"
#include "maxhost_control.h"
#include "mesh/wmesh.h"
#include "nodes/change_tracker.h"
#include "runtime/returned_memory_registry.h"
#include "scene_builder.h"
#include "service_stand_in.h"
#include "upload/upload_pipeline.h"

using namespace ostrivel;

namespace testsupport {
namespace {

// A cube scaled by `scale`, so every scale gives its own geometry and hash.
unsigned int ScaledCube(const char* name, float scale) {
  MeshArrays m = MeshArrays::Cube();
  for (float& p : m.positions) p *= scale;
  return m.Create(name);
}

// The object store of the process. The kit reads its endpoint once per
// process, so every test that reaches the kit meets this one store, whatever
// ran before it. Its server waits as long as a client may need, so that no
// time-out on a loaded machine turns into a retried upload.
struct KitStore {
  TestCa ca;
  ServiceStandIn store{&ca, 16, 600};
  KitStore() {
    const auto dir = NewTempDir("kit");
    setenv("OSTRIVEL_COS_ENDPOINT", ("https://" + store.host() + "/{bucket}").c_str(), 1);
    setenv("OSTRIVEL_CA_BUNDLE", ca.WritePem((dir / "ca.pem").string()).c_str(), 1);
  }
};

ServiceStandIn& Store() {
  static KitStore* kit = new KitStore;  // lives as long as the process's settings
  kit->store.Reset();
  return kit->store;
}

std::vector<WMesh*> Records(int n, const char* stream = "s1") {
  std::vector<WMesh*> out;
  for (int i = 0; i < n; ++i) {
    const unsigned int h = ScaledCube(("n" + std::to_string(i)).c_str(), 1.0f + static_cast<float>(i));
    ExtractHandleWMeshes(h, stream, out);
  }
  return out;
}

class PipelineStages : public ::testing::Test {
 protected:
  void SetUp() override {
    MaxHost_Reset();
    ChangeTracker::Instance();
  }
  void TearDown() override {
    WMeshManager().ReleaseAll();
    TriObjectRegistry().ReleaseAll();
    SetProcessorCountForTesting(0);
    MaxHost_Reset();
  }
};

TEST_F(PipelineStages, DiffReplyMarksKnownAndQueuesFirstMissing) {
  auto r = Records(3);
  // A twice (a second record of the same hash), B, C.
  std::vector<WMesh*> order = {r[0], r[1], r[2]};
  auto twin = Records(1);  // same geometry as r[0], same stream: same hash
  ASSERT_EQ(twin[0]->hash, r[0]->hash);
  order.push_back(twin[0]);
  const std::string A = r[0]->hash, B = r[1]->hash, C = r[2]->hash;

  struct Case {
    const char* name;
    std::string reply;
    KnownHashes known;
    std::vector<WMesh*> queued;
  } cases[] = {
      {"A true, B false, C absent", "{\"" + A + "\":true,\"" + B + "\":false}", {{A, true}, {B, false}}, {r[1]}},
      {"A false twice queues its first record", "{\"" + A + "\":false}", {{A, false}}, {r[0]}},
      {"not a boolean passes over", "{\"" + A + "\":\"true\",\"" + B + "\":1,\"" + C + "\":null}", {}, {}},
      {"error text", "{\"" + A + "\":false} Error: 0", {}, {}},
      {"not json", "<html>", {}, {}},
      {"an array", "[true]", {}, {}},
  };
  for (const auto& c : cases) {
    KnownHashes known;
    UploadSet queued;
    ReadDiffReply(c.reply, order, known, queued);
    EXPECT_EQ(known, c.known) << c.name;
    EXPECT_EQ(std::vector<WMesh*>(queued.begin(), queued.end()), c.queued) << c.name;
  }
}

TEST_F(PipelineStages, ThreadCountLeavesTwoProcessors) {
  const std::pair<unsigned, size_t> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}, {64, 62}};
  for (const auto& [processors, threads] : cases) {
    SetProcessorCountForTesting(processors);
    EXPECT_EQ(PipelineThreadCount(), threads) << processors;
  }
}

TEST_F(PipelineStages, EmptyDracoBytesAreNeverSent) {
  WMesh empty;
  empty.hash = "abc";
  ServiceStandIn& store = Store();
  auto client = CreateCosClient(1250, "ap-local", "id", "secret", "token");
  ASSERT_TRUE(client);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(PutWMeshObject(empty, *client, "models-1250", "object/wmesh/abc.drc"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(store.Requests().empty());
}

// A store that holds every PUT until min(batch, not yet completed) uploads
// are in its handler at once, and records how many uploads had completed when
// each one arrived: batches of 6 then 4 arrive as 0 x6, then 6 x4. It waits
// on arrivals only, never on a clock: a pipeline that never fills a batch
// hangs here until the test's own time limit ends it.
class BatchGate {
 public:
  BatchGate(size_t total, size_t batch) : total_(total), batch_(batch) {}
  bool Handle(const httplib::Request& req, httplib::Response& res) {
    if (req.method != "PUT") return false;
    std::unique_lock lock(mutex_);
    completedAtArrival_.push_back(completed_);
    ++inFlight_;
    maxInFlight_ = std::max(maxInFlight_, inFlight_);
    wake_.notify_all();
    wake_.wait(lock, [&] { return open_ || inFlight_ >= std::min(batch_, total_ - completed_); });
    open_ = true;
    --inFlight_;
    ++completed_;
    if (inFlight_ == 0) open_ = false;
    wake_.notify_all();
    res.status = 200;
    return true;
  }
  std::vector<size_t> completedAtArrival() {
    std::lock_guard lock(mutex_);
    return completedAtArrival_;
  }
  size_t maxInFlight() {
    std::lock_guard lock(mutex_);
    return maxInFlight_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  size_t inFlight_ = 0, maxInFlight_ = 0, completed_ = 0, total_, batch_;
  bool open_ = false;
  std::vector<size_t> completedAtArrival_;
};

TEST_F(PipelineStages, TenUploadsOnEightProcessorsRunAsSixThenFour) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the HTTP library's server is not instrumented; concurrent requests to it "
                  "give reports from inside it";
#endif
  ServiceStandIn& store = Store();
  BatchGate gate(10, 6);
  store.SetHandler([&](const httplib::Request& q, httplib::Response& r) { return gate.Handle(q, r); });

  SetProcessorCountForTesting(8);
  auto records = Records(10);
  UploadSet uploadSet(records.begin(), records.end());
  KnownHashes known;
  auto client = CreateCosClient(1250, "ap-local", "id", "secret", "token");
  ASSERT_TRUE(client);
  UploadWMeshesThreaded(uploadSet, *client, "models-1250", known);

  EXPECT_EQ(gate.maxInFlight(), 6u);
  EXPECT_EQ(gate.completedAtArrival(), (std::vector<size_t>{0, 0, 0, 0, 0, 0, 6, 6, 6, 6}));
  EXPECT_EQ(store.Requests().size(), 10u);
  ASSERT_EQ(known.size(), 10u);
  for (const auto& [hash, stored] : known) EXPECT_TRUE(stored) << hash;
}

}  // namespace
}  // namespace testsupport
