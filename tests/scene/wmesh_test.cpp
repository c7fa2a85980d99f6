// WMesh records: compressed array texts with their report, Draco bytes,
// hashes and bounds.
#include <draco/compression/decode.h>
#include <draco/mesh/mesh.h>
#include <draco/metadata/geometry_metadata.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "failing_allocations.h"
#include "mesh/max_mesh.h"
#include "mesh/wmesh.h"
#include "mesh/wmesh_records.h"
#include "mesh_arrays.h"
#include "mesh_scene.h"
#include "runtime/returned_memory_registry.h"
#include "text/md5_hex.h"

using namespace ostrivel;

namespace {

using scenetest::AddNode;
using scenetest::Box;
using scenetest::ExpectTextsHoldTheArrays;
using scenetest::HandMesh;
using scenetest::NodeOf;
using scenetest::SceneMesh;
using scenetest::SetMultiMaterial;
using scenetest::Strip;

// The text written for an array when the mesh is not loaded; the not-loaded test checks that all
// six texts equal it.
constexpr const char* kEmptyZipc = "ZIPC0000000008000000eAEDAAAAAAE=";

// Each test starts from a reset host. Afterwards, all records and tri objects are released before
// the host is reset again, so registry sizes start from zero in the next test.
class WMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { MaxHost_Reset(); }
  void TearDown() override {
    WMeshManager().ReleaseAll();
    TriObjectRegistry().ReleaseAll();
    MaxHost_Reset();
  }
};

// Builds one report line the way the report is expected to: bytes divided by 1024 with six
// decimals as kilobytes, then divided by 1024 again as megabytes. The last line of a group ends
// with a blank line. Example: 2048 bytes gives "2.000000kb(0.001953mb)".
std::string SizeLine(const char* label, float bytes, bool last) {
  char line[160];
  std::snprintf(line, sizeof line, "%s%.6fkb(%.6fmb)%s", label, double(bytes / 1024.0f),
                double(bytes / 1024.0f / 1024.0f), last ? "\n\n" : "\n");
  return line;
}

// A default record has the "-1" hash, empty texts, no triangles, an empty box and no encoded
// bytes.
TEST(WMeshRecordTest, FreshRecord) {
  const WMesh record;
  EXPECT_EQ(record.hash, "-1");
  EXPECT_EQ(record.materialId, "");
  EXPECT_EQ(record.vertices, "");
  EXPECT_EQ(record.triangleCount, 0u);
  EXPECT_TRUE(record.bounds.IsEmpty());
  EXPECT_EQ(record.encoded.size(), 0u);
}

// Native sizes are four bytes per float or index, and text sizes are the lengths of the record's
// texts. The timing log is the mesh's own timing text, then the compression time, then fourteen
// size lines in two groups.
TEST_F(WMeshTest, TextsDecodeToTheArraysAndTheReportFollowsTheTiming) {
  const unsigned handle = AddNode(Strip(20));
  const MaxMesh mesh(NodeOf(handle));
  ASSERT_TRUE(mesh.loaded);
  WMesh record;
  WMeshStats stats;
  FillWMeshText(record, mesh, stats);
  ExpectTextsHoldTheArrays(record, mesh);
  EXPECT_EQ(record.materialId, "1");

  EXPECT_EQ(stats.nativeVertices, 4.0f * mesh.vertexFloatCount);
  EXPECT_EQ(stats.nativeNormals, 4.0f * mesh.normalFloatCount);
  EXPECT_EQ(stats.nativeUvs, 4.0f * mesh.uvFloatCount);
  EXPECT_EQ(stats.nativeUvIndices, 4.0f * mesh.indexCount);
  EXPECT_EQ(stats.textVertices, float(record.vertices.size()));
  EXPECT_EQ(stats.textUvIndices, float(record.uvIndices.size()));

  // An ASSERT, so that the report taken below starts exactly where the mesh's timing text ends.
  ASSERT_EQ(record.timingLog.substr(0, mesh.timingText.size()), mesh.timingText);
  const std::string report = record.timingLog.substr(mesh.timingText.size());
  std::smatch time;
  // The time has three measured decimals followed by "000", then a blank line.
  ASSERT_TRUE(std::regex_search(report, time,
                                std::regex(R"(^Time to Compressed:        \d+\.\d{3}000 s\.\n\n)")))
      << report;
  const std::string expected =
      SizeLine("ntv mesh:                  ", stats.nativeTotal, false) +
      SizeLine("ntv mesh vertices:         ", stats.nativeVertices, false) +
      SizeLine("ntv mesh normals:          ", stats.nativeNormals, false) +
      SizeLine("ntv mesh uvs:              ", stats.nativeUvs, false) +
      SizeLine("ntv mesh vertex indices:   ", stats.nativeVertexIndices, false) +
      SizeLine("ntv mesh normal indices:   ", stats.nativeNormalIndices, false) +
      SizeLine("ntv mesh uv indices:       ", stats.nativeUvIndices, true) +
      SizeLine("WMesh:                     ", stats.textTotal, false) +
      SizeLine("WMesh vertices:            ", stats.textVertices, false) +
      SizeLine("WMesh normals:             ", stats.textNormals, false) +
      SizeLine("WMesh uvs:                 ", stats.textUvs, false) +
      SizeLine("WMesh vertex indices:      ", stats.textVertexIndices, false) +
      SizeLine("WMesh normal indices:      ", stats.textNormalIndices, false) +
      SizeLine("WMesh uv indices:          ", stats.textUvIndices, true);
  // Everything after the time line must equal the two groups of size lines built from the stats.
  EXPECT_EQ(report.substr(time.length()), expected);
}

TEST_F(WMeshTest, ReportWritesKilobytesAndMegabytes) {
  // 2048 native bytes: 512 elements in all.
  const MaxMesh mesh = HandMesh(128, 128, 64, 64);
  WMesh record;
  WMeshStats stats;
  FillWMeshText(record, mesh, stats);
  // 2048 bytes print as 2.000000 kb and 2/1024 = 0.001953 mb. The uv-index line, 256 bytes, prints
  // as 0.250000 kb and is followed by the blank line that opens the text group.
  EXPECT_EQ(stats.nativeTotal, 2048.0f);
  EXPECT_NE(record.timingLog.find("ntv mesh:                  2.000000kb(0.001953mb)\n"),
            std::string::npos)
      << record.timingLog;
  EXPECT_NE(record.timingLog.find("ntv mesh uv indices:       0.250000kb(0.000244mb)\n\n"
                                  "WMesh:                     "),
            std::string::npos);
  EXPECT_EQ(record.materialId, "7");
}

// A node of a kind that cannot be converted gives an unloaded mesh. Every array text is still
// written, as the empty-array text, the native total is zero, and the material id is still "1".
TEST_F(WMeshTest, NotLoadedMeshGivesEmptyArrayTexts) {
  SceneMesh shape = Box();
  shape.objectKind = MAXHOST_NOT_CONVERTIBLE;
  const MaxMesh mesh(NodeOf(AddNode(shape)));
  ASSERT_FALSE(mesh.loaded);
  WMesh record;
  WMeshStats stats;
  FillWMeshText(record, mesh, stats);
  for (const std::string* text : {&record.vertices, &record.normals, &record.uvs,
                                  &record.vertexIndices, &record.normalIndices, &record.uvIndices}) {
    EXPECT_EQ(*text, kEmptyZipc);
  }
  EXPECT_EQ(record.materialId, "1");
  EXPECT_EQ(stats.nativeTotal, 0.0f);
}

// For a part taken from GetSubMeshes, the log starts with the part's sub-mesh time line (six
// decimals) followed directly by the compression line, and the part keeps its own material id.
TEST_F(WMeshTest, SubMeshTimingLogStartsWithItsOneLine) {
  const unsigned handle = AddNode(Strip(6, {0, 1}));
  SetMultiMaterial(handle, {"(1) A", "(2) B"});
  const MaxMesh mesh(NodeOf(handle));
  std::vector<MaxMesh> parts;
  mesh.GetSubMeshes(parts);
  ASSERT_EQ(parts.size(), 2u);
  WMesh record;
  WMeshStats stats;
  FillWMeshText(record, parts[1], stats);
  EXPECT_TRUE(std::regex_search(record.timingLog,
                                std::regex(R"(^Time to Get SubMesh:   \d+\.\d{6} s\.\nTime to Compressed:)")))
      << record.timingLog;
  EXPECT_EQ(record.materialId, "2");
  ExpectTextsHoldTheArrays(record, parts[1]);
}

// Reads a Draco mesh back from the encoder's bytes and returns null when decoding fails, so
// callers ASSERT on the pointer.
std::unique_ptr<draco::Mesh> Decode(const draco::EncoderBuffer& buffer) {
  draco::DecoderBuffer in;
  in.Init(buffer.data(), buffer.size());
  auto result = draco::Decoder().DecodeMeshFromBuffer(&in);
  if (!result.ok()) return nullptr;
  return std::move(result).value();
}

// EncodeDraco copies the mesh's counts, material id and box into the record without hashing, and
// writes four attributes in the order position, normal, texture coordinate, generic.
TEST_F(WMeshTest, EncodeDracoCopiesCountsAndEncodesTheGeometry) {
  const MaxMesh mesh(NodeOf(AddNode(Strip(10))));
  WMesh record;
  record.EncodeDraco(mesh);
  EXPECT_EQ(record.vertexFloatCount, mesh.vertexFloatCount);
  EXPECT_EQ(record.normalFloatCount, 30u);
  EXPECT_EQ(record.uvFloatCount, mesh.uvFloatCount);
  EXPECT_EQ(record.triangleCount, 10u);
  EXPECT_EQ(record.materialId, "1");
  EXPECT_EQ(record.bounds.pmin, mesh.bounds.pmin);
  EXPECT_EQ(record.bounds.pmax, mesh.bounds.pmax);
  EXPECT_EQ(record.hash, "-1");

  auto decoded = Decode(record.encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->num_faces(), 10u);
  ASSERT_EQ(decoded->num_attributes(), 4);
  const draco::GeometryAttribute::Type order[] = {
      draco::GeometryAttribute::POSITION, draco::GeometryAttribute::NORMAL,
      draco::GeometryAttribute::TEX_COORD, draco::GeometryAttribute::GENERIC};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(decoded->attribute(i)->attribute_type(), order[i]);
  // The generic attribute, id 3, carries metadata naming it "sub_obj" with component id 0.
  const draco::AttributeMetadata* sub = decoded->GetAttributeMetadataByAttributeId(3);
  ASSERT_NE(sub, nullptr);
  std::string name;
  int32_t id = -1;
  EXPECT_TRUE(sub->GetEntryString("name", &name));
  EXPECT_TRUE(sub->GetEntryInt("ostrivel_mesh_component0", &id));
  EXPECT_EQ(name, "sub_obj");
  EXPECT_EQ(id, 0);
}

// Two equal strips on the same stream get the same hash, while another stream or one more triangle
// changes it. The hash is the lowercase MD5 hex of the Draco bytes followed by the stream
// identifier.
TEST_F(WMeshTest, HashesFollowGeometryAndStreamIdentifier) {
  const unsigned a = AddNode(Strip(12));
  const unsigned b = AddNode(Strip(12));
  const unsigned other = AddNode(Strip(13));
  const MaxMesh meshA(NodeOf(a)), meshB(NodeOf(b)), meshOther(NodeOf(other));
  WMesh* first = MakeHashedWMesh(WMeshManager(), meshA, "stream-1");
  WMesh* same = MakeHashedWMesh(WMeshManager(), meshB, "stream-1");
  WMesh* otherStream = MakeHashedWMesh(WMeshManager(), meshB, "stream-2");
  WMesh* otherGeometry = MakeHashedWMesh(WMeshManager(), meshOther, "stream-1");
  EXPECT_TRUE(std::regex_match(first->hash, std::regex("[0-9a-f]{32}"))) << first->hash;
  EXPECT_EQ(first->hash, same->hash);
  EXPECT_NE(first->hash, otherStream->hash);
  EXPECT_NE(first->hash, otherGeometry->hash);
  const std::string bytes(first->encoded.data(), first->encoded.size());
  EXPECT_EQ(first->hash, Md5Hex(bytes + "stream-1"));
  // Each MakeHashedWMesh call registers a new record even when the hash repeats, so four calls
  // leave four records.
  EXPECT_EQ(WMeshManager().Size(), 4u);
}

// With no Draco bytes, the hash is the MD5 of the stream identifier alone and every count is zero.
// The box stays empty, its min at the largest float and its max at the lowest, which BoundsToJson
// prints in full.
TEST_F(WMeshTest, NotLoadedMeshHashesTheStreamIdentifierAlone) {
  SceneMesh shape = Box();
  shape.objectKind = MAXHOST_NOT_CONVERTIBLE;
  const MaxMesh mesh(NodeOf(AddNode(shape)));
  WMesh* record = MakeHashedWMesh(WMeshManager(), mesh, "stream-1");
  EXPECT_EQ(record->encoded.size(), 0u);
  EXPECT_EQ(record->hash, Md5Hex("stream-1"));
  EXPECT_EQ(record->vertexFloatCount + record->normalFloatCount + record->uvFloatCount +
                record->triangleCount,
            0u);
  EXPECT_EQ(BoundsToJson(record->bounds),
            "{\"min\":{\"x\":340282346638528859811704183484516925440.0000,"
            "\"y\":340282346638528859811704183484516925440.0000,"
            "\"z\":340282346638528859811704183484516925440.0000},"
            "\"max\":{\"x\":-340282346638528859811704183484516925440.0000,"
            "\"y\":-340282346638528859811704183484516925440.0000,"
            "\"z\":-340282346638528859811704183484516925440.0000}}");
  EXPECT_EQ(WMeshManager().Size(), 1u);
}

// Out of memory while hashing (here the copy of the stream identifier that the
// hash takes) costs the record its hash only: it keeps its bytes and is
// registered, failed, so that nothing asks about or uploads it.
TEST_F(WMeshTest, RecordWhoseHashCannotBeMadeKeepsItsBytes) {
  const MaxMesh mesh(NodeOf(AddNode(Strip(12))));
  const std::string stream(1 << 20, 's');
  WMesh* record = nullptr;
  {
    // The size given is the identifier's length plus one for its terminator. The block ends before
    // the checks, so they allocate normally.
    testsupport::FailingAllocations fail(stream.size() + 1);
    record = MakeHashedWMesh(WMeshManager(), mesh, stream.c_str());
  }
  ASSERT_NE(record, nullptr);
  // The hash stays "-1" and Failed() is true, but the encoded bytes and the registration remain.
  EXPECT_EQ(record->hash, "-1");
  EXPECT_TRUE(record->Failed());
  EXPECT_GT(record->encoded.size(), 0u);
  EXPECT_EQ(WMeshManager().Size(), 1u);
}

// MakeWMesh encodes and registers the record but leaves its hash at "-1".
TEST_F(WMeshTest, MakeWMeshRegistersWithoutHashing) {
  const MaxMesh mesh(NodeOf(AddNode(Box())));
  WMesh* record = MakeWMesh(WMeshManager(), mesh);
  EXPECT_EQ(record->hash, "-1");
  EXPECT_GT(record->encoded.size(), 0u);
  EXPECT_EQ(WMeshManager().Size(), 1u);
}

// True when a pointer-sized word of the record's own bytes points into one of
// the mesh's arrays.
bool HoldsAnAddressIn(const WMesh& record, const MaxMesh& mesh) {
  const struct {
    const void* start;
    size_t bytes;
  } arrays[] = {
      {mesh.vertices.get(), mesh.vertexFloatCount * sizeof(float)},
      {mesh.normals.get(), mesh.normalFloatCount * sizeof(float)},
      {mesh.uvs.get(), mesh.uvFloatCount * sizeof(float)},
      {mesh.vertexIndices.get(), mesh.indexCount * sizeof(int)},
      {mesh.normalIndices.get(), mesh.indexCount * sizeof(int)},
      {mesh.uvIndices.get(), mesh.indexCount * sizeof(int)},
  };
  // Scans only the bytes of the record object itself, at every pointer-aligned offset; buffers
  // that its members own elsewhere are not read.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (size_t at = 0; at + sizeof(uintptr_t) <= sizeof(WMesh); at += alignof(void*)) {
    uintptr_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    for (const auto& array : arrays) {
      const auto start = reinterpret_cast<uintptr_t>(array.start);
      // A null array start is skipped, so an absent array never matches a zero word.
      if (start && word >= start && word < start + array.bytes) return true;
    }
  }
  return false;
}

// The records outlive the mesh they are made from: they must not point into it.
TEST_F(WMeshTest, RecordsKeepNoAddressOfTheirMesh) {
  // Both the unhashed maker and the hashed maker are checked.
  const MaxMesh mesh(NodeOf(AddNode(Strip(10))));
  ASSERT_TRUE(mesh.loaded);
  EXPECT_FALSE(HoldsAnAddressIn(*MakeWMesh(WMeshManager(), mesh), mesh));
  EXPECT_FALSE(HoldsAnAddressIn(*MakeHashedWMesh(WMeshManager(), mesh, "s"), mesh));
}

TEST_F(WMeshTest, BoundsCoverOnlyTheVerticesTrianglesUse) {
  SceneMesh m;
  m.positions = {0, 0, 0, 1, -2, 0.5f, 0, 3, 0, 100, 100, -100};  // the last one is unused
  m.faces = {0, 1, 2};
  const MaxMesh mesh(NodeOf(AddNode(m)));
  ASSERT_TRUE(mesh.loaded);
  // The whole mesh keeps the box over all of its vertices...
  WMesh* whole = MakeHashedWMesh(WMeshManager(), mesh, "s");
  // The hashed record keeps the mesh's own box, which includes the unused (100, 100, -100). So max
  // x and y are 100, and max z is 0.5, from the second vertex.
  EXPECT_EQ(whole->bounds.pmax, Point3(100, 100, 0.5f));
  // ...while a computed box counts the used ones only.
  WMesh record;
  record.EncodeDraco(mesh);
  // ComputeBounds, run after EncodeDraco, rebuilds the box from the triangles' vertices only: the
  // first three points give min (0, -2, 0) and max (1, 3, 0.5).
  record.ComputeBounds(mesh);
  EXPECT_EQ(record.bounds.pmin, Point3(0, -2, 0));
  EXPECT_EQ(record.bounds.pmax, Point3(1, 3, 0.5f));
}

// Six points and two triangles with material ids 0 and 1, so each triangle falls into its own
// part.
TEST_F(WMeshTest, SubMeshesGetTheBoxOfTheirOwnTriangles) {
  SceneMesh m;
  m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 7};
  m.faces = {0, 1, 2, 3, 4, 5};
  m.matIds = {0, 1};
  const unsigned handle = AddNode(m);
  SetMultiMaterial(handle, {"(1) A", "(2) B"});
  const MaxMesh mesh(NodeOf(handle));
  std::vector<MaxMesh> parts;
  mesh.GetSubMeshes(parts);
  ASSERT_EQ(parts.size(), 2u);
  WMesh* second = MakeHashedWMesh(WMeshManager(), parts[1], "s");
  EXPECT_EQ(second->bounds.pmin, Point3(5, 5, 5));
  // Points (5,5,5), (6,5,5) and (5,6,7) give min (5,5,5) and max (6,6,7); material index 1 becomes
  // id "2".
  EXPECT_EQ(second->bounds.pmax, Point3(6, 6, 7));
  EXPECT_EQ(second->materialId, "2");
}

// -0.00004 rounds to "-0.0000" and keeps its sign. 12345.678f prints as 12345.6777 because the
// nearest float is 12345.677734375.
TEST(BoundsToJsonTest, FixedNotationWithFourDecimals) {
  const struct {
    Box3 box;
    const char* json;
  } cases[] = {
      {Box3(Point3(0, 0, 0), Point3(1, 2, 3)),
       R"({"min":{"x":0.0000,"y":0.0000,"z":0.0000},"max":{"x":1.0000,"y":2.0000,"z":3.0000}})"},
      {Box3(Point3(-1.5f, -0.25f, -1000), Point3(-0.00004f, 2.5f, 12345.678f)),
       R"({"min":{"x":-1.5000,"y":-0.2500,"z":-1000.0000},"max":{"x":-0.0000,"y":2.5000,"z":12345.6777}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(BoundsToJson(c.box), c.json);
}

}  // namespace
