// Reading scene nodes into flat triangle arrays, and splitting them by material.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/max_mesh.h"
#include "mesh_scene.h"
#include "runtime/returned_memory_registry.h"

using namespace ostrivel;

namespace {

using scenetest::AddNode;
using scenetest::Box;
using scenetest::NodeOf;
using scenetest::SceneMesh;
using scenetest::SetMultiMaterial;
using scenetest::Strip;

// Releases every converted TriObject held by the registry before resetting the host, so no
// converted object outlives its scene.
class MaxMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { MaxHost_Reset(); }
  void TearDown() override {
    TriObjectRegistry().ReleaseAll();
    MaxHost_Reset();
  }
};

// Copies count elements into a vector; a null array gives an empty vector whatever count says.
template <class T>
std::vector<T> Array(const std::unique_ptr<T[]>& data, uint64_t count) {
  return data ? std::vector<T>(data.get(), data.get() + count) : std::vector<T>();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The timing text starts with a newline, then has nine lines, each a fixed label followed by a
// value in seconds and a newline.
TEST_F(MaxMeshTest, TimingTextHasTheNineLabelledLines) {
  const MaxMesh mesh(NodeOf(AddNode(Box())));
  ASSERT_TRUE(mesh.loaded);
  ASSERT_EQ(mesh.timingText.substr(0, 1), "\n");
  ASSERT_EQ(mesh.timingText.back(), '\n');
  // The leading newline is dropped so that the first line is the first label.
  const auto lines = Lines(mesh.timingText.substr(1));
  const std::vector<std::string> labels = {
      "Time to GetMesh and checkNormals:   ", "Time to Get SubMeshes Indices:   ",
      "Time to GetVertices:   ",              "Time to GetUVs:   ",
      "Time to GetNormals:   ",               "Time to GetVerticesIndices:   ",
      "Time to GetUVsIndices:   ",            "Time to GetNormalsIndices:   ",
      "Time to GetNativeMesh:   "};
  ASSERT_EQ(lines.size(), labels.size()) << mesh.timingText;
  // Whole milliseconds shown in seconds: three significant decimals, then zeros.
  const std::regex value(R"(\d+\.\d{3}000 s\.)");
  for (size_t i = 0; i < labels.size(); ++i) {
    ASSERT_EQ(lines[i].substr(0, labels[i].size()), labels[i]);
    EXPECT_TRUE(std::regex_match(lines[i].substr(labels[i].size()), value)) << lines[i];
  }
}

// A box has 8 vertices (24 floats) and 12 triangles (36 indices); normals are one per face, so 12
// × 3 = 36 floats.
TEST_F(MaxMeshTest, BoxWithoutTextureVertices) {
  const SceneMesh box = Box(2.0f);
  const MaxMesh mesh(NodeOf(AddNode(box)));
  ASSERT_TRUE(mesh.loaded);
  EXPECT_EQ(mesh.vertexFloatCount, 24u);
  EXPECT_EQ(mesh.normalFloatCount, 36u);
  EXPECT_EQ(mesh.indexCount, 36u);
  EXPECT_EQ(Array(mesh.vertices, 24), box.positions);
  EXPECT_EQ(Array(mesh.vertexIndices, 36), box.faces);
  // No texture vertices: one (0, 0) entry that every corner uses.
  EXPECT_EQ(mesh.uvFloatCount, 2u);
  EXPECT_EQ(Array(mesh.uvs, 2), (std::vector<float>{0, 0}));
  EXPECT_EQ(Array(mesh.uvIndices, 36), std::vector<int>(36, 0));
  // Normals are per face, so every corner of face f uses normal f: corners 0 to 2 use 0, corners 3
  // to 5 use 1.
  for (int i = 0; i < 36; ++i) EXPECT_EQ(mesh.normalIndices[i], i / 3);
  // Unit face normals; the first face (0, 2, 3) lies in z = 0 facing down.
  EXPECT_FLOAT_EQ(mesh.normals[2], -1.0f);
  for (int f = 0; f < 12; ++f) {
    const float* n = &mesh.normals[3 * f];
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
  }
  // A node without a multi-material gets material id "1" and no face groups.
  EXPECT_EQ(mesh.materialId, "1");
  EXPECT_FALSE(mesh.isMultiMaterial);
  EXPECT_TRUE(mesh.materialFaces.empty());
  EXPECT_EQ(mesh.bounds.pmin, Point3(0, 0, 0));
  EXPECT_EQ(mesh.bounds.pmax, Point3(2, 2, 2));
}

// Each texture vertex keeps only its first two components, clamped to between -10000 and 10000,
// and NaN passes through. Traced: 12345.5 becomes 10000, -20000 becomes -10000, 1e30 becomes
// 10000, and -9999.5 is already in range.
TEST_F(MaxMeshTest, TextureCoordinatesAreClampedAndTheThirdComponentDropped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  SceneMesh m;
  m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  m.faces = {0, 1, 2};
  m.texVerts = {12345.5f, -20000, 7, 10000, -10000, 8, nan, 0.25f, 9, -9999.5f, 1e30f, 10};
  m.texFaces = {3, 1, 0};
  const MaxMesh mesh(NodeOf(AddNode(m)));
  ASSERT_TRUE(mesh.loaded);
  ASSERT_EQ(mesh.uvFloatCount, 8u);
  const std::vector<float> expected = {10000, -10000, 10000, -10000, nan, 0.25f, -9999.5f, 10000};
  for (size_t i = 0; i < expected.size(); ++i) {
    // NaN never compares equal, so it is checked with isnan.
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(mesh.uvs[i])) << i;
    } else {
      EXPECT_EQ(mesh.uvs[i], expected[i]) << i;
    }
  }
  EXPECT_EQ(Array(mesh.uvIndices, 3), (std::vector<int>{3, 1, 0}));
}

// For each object kind, checks whether loading succeeds and how many converted objects the load
// leaves registered and alive.
TEST_F(MaxMeshTest, ObjectKinds) {
  const struct {
    int kind;
    bool loaded;
    size_t converted;  // objects the conversion made for the call
  } cases[] = {
      {MAXHOST_TRIANGLE_MESH, true, 0},
      {MAXHOST_PARAMETRIC, true, 1},
      {MAXHOST_NOT_CONVERTIBLE, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Clears the registry first so that each case counts only its own conversion.
    TriObjectRegistry().ReleaseAll();
    SceneMesh box = Box();
    box.objectKind = c.kind;
    const MaxMesh mesh(NodeOf(AddNode(box)));
    EXPECT_EQ(mesh.loaded, c.loaded);
    EXPECT_EQ(TriObjectRegistry().Size(), c.converted);
    EXPECT_EQ(MaxHost_LiveConvertedObjects(), static_cast<int>(c.converted));
    // A failed load leaves the arrays null, every count at zero and no timing text.
    if (!c.loaded) {
      EXPECT_FALSE(mesh.vertices);
      EXPECT_FALSE(mesh.uvs);
      EXPECT_EQ(mesh.vertexFloatCount + mesh.normalFloatCount + mesh.uvFloatCount +
                    mesh.indexCount,
                0u);
      EXPECT_TRUE(mesh.timingText.empty());
    }
  }
  // Releasing the registry deletes the converted objects, and no scene-owned object was deleted by
  // mistake, since the fault count stays 0.
  TriObjectRegistry().ReleaseAll();
  EXPECT_EQ(MaxHost_LiveConvertedObjects(), 0);
  EXPECT_EQ(MaxHost_FaultCount(), 0);
}

// A parametric object with no faces still converts, and that conversion stays in the registry even
// though the mesh is refused.
TEST_F(MaxMeshTest, EmptyMeshIsNotLoadedButItsConversionIsRegistered) {
  SceneMesh empty;
  empty.objectKind = MAXHOST_PARAMETRIC;
  const MaxMesh mesh(NodeOf(AddNode(empty)));
  EXPECT_FALSE(mesh.loaded);
  EXPECT_EQ(TriObjectRegistry().Size(), 1u);
}

// Material ids 0, 1, 2 (shown as 1, 2, 3) per face, in turn.
struct GroupCase {
  // Label shown by SCOPED_TRACE.
  const char* what;
  std::vector<std::string> slots;
  std::vector<int> filled;
  std::vector<int> keys;  // groups in order
  // Expected materialId of each sub-mesh, in group order.
  std::vector<std::string> materialIds;
};

// A filled slot named "(n)" makes group n, which holds the faces shown with id n. The number is
// read leniently: a sign and text after the digits are accepted, but a leading blank is not. Faces
// matching no such slot go to group 1024, which also takes a slot numbered 1024. When 1024 is the
// only group, its sub-mesh id is "1".
TEST_F(MaxMeshTest, FacesAreGroupedByParenthesisedSlotIds) {
  const std::vector<GroupCase> cases = {
      {"two named slots", {"(1) Wood", "(3) Glass"}, {}, {1, 3, 1024}, {"1", "3", "1024"}},
      {"no parentheses", {"Wood", "Glass", "Metal"}, {}, {1024}, {"1"}},
      {"all slots empty", {"(1) Wood", "(2) Glass", "(3) Metal"}, {0, 0, 0}, {1024}, {"1"}},
      {"empty and non-number parentheses", {"() Wood", "(x) Glass", "(2)Metal"}, {},
       {2, 1024}, {"2", "1024"}},
      {"leading blank, sign and text after the number",
       {" (1) Wood", "(+2abc) Glass", "(3"}, {}, {2, 1024}, {"2", "1024"}},
      {"slot named after group 1024", {"(1024) Rest", "(2) Glass"}, {}, {2, 1024},
       {"2", "1024"}},
      {"one empty slot", {"(1) Wood", "(2) Glass", "(3) Metal"}, {1, 0, 1}, {1, 3, 1024},
       {"1", "3", "1024"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets for each case so that every case starts from a fresh scene.
    MaxHost_Reset();
    const unsigned handle = AddNode(Strip(9, {0, 1, 2}));
    SetMultiMaterial(handle, c.slots, c.filled);
    const MaxMesh mesh(NodeOf(handle));
    ASSERT_TRUE(mesh.loaded);
    ASSERT_TRUE(mesh.isMultiMaterial);
    std::vector<int> keys;
    size_t faces = 0;
    for (const auto& [key, list] : mesh.materialFaces) {
      keys.push_back(key);
      faces += list.size();
    }
    EXPECT_EQ(keys, c.keys);
    // Every face lands in exactly one group, so the nine faces are all counted.
    EXPECT_EQ(faces, 9u);
    EXPECT_EQ(mesh.subMeshCount, static_cast<int>(c.keys.size()));

    std::vector<MaxMesh> parts;
    ASSERT_TRUE(mesh.GetSubMeshes(parts));
    ASSERT_EQ(parts.size(), c.keys.size());
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i].materialId, c.materialIds[i]);
  }
}

// Stored ids 0 and 2 show as 1 and 3 and match the named slots; faces with id 1, shown as 2, match
// no slot and go to 1024.
TEST_F(MaxMeshTest, NamedGroupsCollectTheirFacesInOrder) {
  const unsigned handle = AddNode(Strip(9, {0, 1, 2}));
  SetMultiMaterial(handle, {"(1) Wood", "(3) Glass"});
  const MaxMesh mesh(NodeOf(handle));
  ASSERT_TRUE(mesh.loaded);
  EXPECT_EQ(mesh.materialFaces.at(1), (std::vector<int>{0, 3, 6}));
  EXPECT_EQ(mesh.materialFaces.at(3), (std::vector<int>{2, 5, 8}));
  EXPECT_EQ(mesh.materialFaces.at(1024), (std::vector<int>{1, 4, 7}));
}

// Neither a plain material nor no material splits faces: there are no groups and zero sub-meshes.
TEST_F(MaxMeshTest, PlainMaterialOrNoneIsNotMultiMaterial) {
  const unsigned plain = AddNode(Box());
  ASSERT_EQ(MaxHost_SetMaterial(plain, "Wood"), 1);
  const unsigned none = AddNode(Box());
  for (unsigned handle : {plain, none}) {
    const MaxMesh mesh(NodeOf(handle));
    EXPECT_TRUE(mesh.loaded);
    EXPECT_FALSE(mesh.isMultiMaterial);
    EXPECT_TRUE(mesh.materialFaces.empty());
    EXPECT_EQ(mesh.subMeshCount, 0);
  }
}

// Each sub-mesh holds only its group's faces, with every corner given its own vertex, normal and
// uv. Its indices therefore run 0, 1, 2, and so on, and each value equals the whole mesh's value
// at that corner.
TEST_F(MaxMeshTest, SubMeshesAreUnweldedCopiesOfTheirFaces) {
  const unsigned handle = AddNode(Strip(7, {0, 1}));
  SetMultiMaterial(handle, {"(1) Wood", "(2) Glass"});
  const MaxMesh mesh(NodeOf(handle));
  ASSERT_TRUE(mesh.loaded);
  std::vector<MaxMesh> parts;
  ASSERT_TRUE(mesh.GetSubMeshes(parts));
  ASSERT_EQ(parts.size(), 2u);

  size_t k = 0;
  for (const auto& [key, faceList] : mesh.materialFaces) {
    SCOPED_TRACE(key);
    const MaxMesh& part = parts[k++];
    const uint64_t F = faceList.size();
    EXPECT_EQ(part.vertexFloatCount, 9 * F);
    EXPECT_EQ(part.normalFloatCount, 9 * F);
    EXPECT_EQ(part.uvFloatCount, 6 * F);
    EXPECT_EQ(part.indexCount, 3 * F);
    std::vector<int> sequence(3 * F);
    for (size_t i = 0; i < sequence.size(); ++i) sequence[i] = static_cast<int>(i);
    EXPECT_EQ(Array(part.vertexIndices, 3 * F), sequence);
    EXPECT_EQ(Array(part.normalIndices, 3 * F), sequence);
    EXPECT_EQ(Array(part.uvIndices, 3 * F), sequence);
    for (uint64_t n = 0; n < 3 * F; ++n) {
      // Corner n of the part is corner n % 3 of face faceList[n / 3] in the whole mesh; for group
      // 1 here, n = 4 with faceList[1] = 2 gives p = 7.
      const uint64_t p = 3 * static_cast<uint64_t>(faceList[n / 3]) + n % 3;
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(part.vertices[3 * n + j], mesh.vertices[3 * mesh.vertexIndices[p] + j]);
        EXPECT_EQ(part.normals[3 * n + j], mesh.normals[3 * mesh.normalIndices[p] + j]);
      }
      for (int j = 0; j < 2; ++j) EXPECT_EQ(part.uvs[2 * n + j], mesh.uvs[2 * mesh.uvIndices[p] + j]);
    }
    // Sub-meshes get no bounds, unlike the whole mesh.
    EXPECT_TRUE(part.bounds.IsEmpty());
    EXPECT_FALSE(part.isMultiMaterial);
    EXPECT_EQ(part.subMeshCount, 0);
    // A sub-mesh's timing text is a single labelled line.
    EXPECT_TRUE(std::regex_match(part.timingText,
                                 std::regex(R"(Time to Get SubMesh:   \d+\.\d{3}000 s\.\n)")))
        << part.timingText;
  }
}

// Moving keeps the same heap arrays. MaxMesh cannot be copied and moves without throwing, so a
// vector relocates it by move.
TEST_F(MaxMeshTest, MovingHandsTheArraysOver) {
  MaxMesh mesh(NodeOf(AddNode(Box())));
  const float* vertices = mesh.vertices.get();
  std::vector<MaxMesh> list;
  list.push_back(std::move(mesh));
  EXPECT_EQ(list[0].vertices.get(), vertices);
  EXPECT_EQ(list[0].vertexFloatCount, 24u);
  static_assert(!std::is_copy_constructible_v<MaxMesh>);
  static_assert(std::is_nothrow_move_constructible_v<MaxMesh>);
}

// A node the control surface would refuse to build: its mesh is set by hand.
class HandMadeNode : public INode {
 public:
  // The node's state points at its own TriObject, so tests can edit the mesh directly and build
  // meshes the control calls would refuse.
  HandMadeNode() { state_.obj = &object; }
  ULONG GetHandle() override { return 999999; }
  const MCHAR* GetName() override { return L"hand-made"; }
  int IsHidden(DWORD, BOOL) override { return 0; }
  Mtl* GetMtl() override { return nullptr; }
  const ObjectState& EvalWorldState(TimeValue, BOOL) override { return state_; }
  Object* GetObjectRef() override { return &object; }
  TriObject object;

 private:
  ObjectState state_;
};

void Triangle(Mesh& mesh) {
  mesh.setNumVerts(3);
  mesh.verts[1] = Point3(1, 0, 0);
  mesh.verts[2] = Point3(0, 1, 0);
  mesh.setNumFaces(1);
  mesh.faces[0].setVerts(0, 1, 2);
}

// A face index or texture-face index at or past its array's size, or texture vertices with no
// texture faces, makes the load fail and leaves no arrays.
TEST_F(MaxMeshTest, MeshesIndexingPastTheirArraysAreRefused) {
  const struct {
    const char* what;
    void (*damage)(Mesh&);
    bool loaded;
  } cases[] = {
      {"sound", [](Mesh&) {}, true},
      {"sound with texture faces",
       [](Mesh& m) {
         m.setNumTVerts(3);
         m.tvFace[0].setTVerts(2, 1, 0);
       },
       true},
      {"face index at the vertex count", [](Mesh& m) { m.faces[0].v[2] = 3; }, false},
      {"face index far beyond", [](Mesh& m) { m.faces[0].v[0] = 0xffffffffu; }, false},
      {"texture face index at the texture vertex count",
       [](Mesh& m) {
         m.setNumTVerts(2);
         m.tvFace[0].setTVerts(0, 1, 2);
       },
       false},
      {"texture vertices without texture faces",
       [](Mesh& m) {
         m.setNumTVerts(3);
         // Frees the texture-face array and nulls it, so the mesh has texture vertices with
         // nothing to index them.
         delete[] m.tvFace;
         m.tvFace = nullptr;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Uses a fresh node for each case, because damage edits its mesh in place.
    HandMadeNode node;
    Triangle(node.object.mesh);
    c.damage(node.object.mesh);
    const MaxMesh mesh(&node);
    EXPECT_EQ(mesh.loaded, c.loaded);
    if (!c.loaded) {
      EXPECT_FALSE(mesh.vertices);
      EXPECT_EQ(mesh.indexCount, 0u);
    }
  }
}

}  // namespace
