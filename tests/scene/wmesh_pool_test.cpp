// The compressed texts of meshes at the pool threshold: the pooled branch
// writes the record's texts from several threads (also run under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include "mesh/wmesh.h"
#include "mesh_arrays.h"

using namespace ostrivel;

namespace {

using scenetest::ExpectTextsHoldTheArrays;
using scenetest::ExpectTextsMatchTheReference;
using scenetest::HandMesh;

TEST(WMeshPoolTest, ThresholdIsOneMebibyteOfRawArrays) {
  // 262144 elements (1048576 bytes) go to the pool; one element less stays in line.
  constexpr uint64_t kOthers = 3 * 30000 + 3000 + 2000;
  const struct {
    uint64_t vertexFloats;
    float nativeTotal;
    bool pooled;
  } cases[] = {{262144 - kOthers, 1048576.0f, true}, {262144 - kOthers - 1, 1048572.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pooled);
    const MaxMesh mesh = HandMesh(c.vertexFloats, 3000, 2000, 30000);
    WMesh record;
    WMeshStats stats;
    FillWMeshText(record, mesh, stats);
    EXPECT_EQ(stats.nativeTotal, c.nativeTotal);
    EXPECT_EQ(CompressesOnPool(stats), c.pooled);
    ExpectTextsHoldTheArrays(record, mesh);
    ExpectTextsMatchTheReference(record, mesh);
    EXPECT_EQ(record.materialId, "7");
    EXPECT_EQ(record.timingLog.rfind(mesh.timingText, 0), 0u);
  }
}

TEST(WMeshPoolTest, LargeMeshTextsDecodeToTheirArrays) {
  const MaxMesh mesh = HandMesh(300000, 600000, 200000, 600000);
  WMesh record;
  WMeshStats stats;
  FillWMeshText(record, mesh, stats);
  ASSERT_TRUE(CompressesOnPool(stats));
  ExpectTextsHoldTheArrays(record, mesh);
  ExpectTextsMatchTheReference(record, mesh);
  // The base64 of a stream this long is written in several pieces at once.
  EXPECT_GT(scenetest::DecodeZipc(record.normals).packedSize, 3u * 196608);
  EXPECT_EQ(stats.textVertices, float(record.vertices.size()));
  EXPECT_EQ(stats.textNormalIndices, float(record.normalIndices.size()));
}

}  // namespace
