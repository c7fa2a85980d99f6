// The 3ds Max stand-in itself: what its SDK names give for scenes built with
// the MaxHost_ control calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "maxhost_control.h"
#include "maxsdk.h"
#include "scene_builder.h"

namespace {

using testsupport::CubeNode;
using testsupport::MeshArrays;

// Resets the host before and after each test, so no node or count from one test remains in the
// next.
class MaxHost : public ::testing::Test {
 protected:
  void SetUp() override { MaxHost_Reset(); }
  void TearDown() override { MaxHost_Reset(); }
  // Returns null for a handle that names no node, which some tests check after a deletion.
  static INode* Node(unsigned int handle) { return GetCOREInterface()->GetINodeByHandle(handle); }
  // Evaluates at time 0 and dereferences Node's result directly, so the handle must name a live
  // node.
  static Object* ObjectOf(unsigned int handle) { return Node(handle)->EvalWorldState(0, TRUE).obj; }
};

// Records every event it gets, as "<event>:<key resolves to a node? handle : 0>".
class Recorder : public INodeEventCallback {
 public:
  void GeometryChanged(NodeKeyTab& keys) override { Note("geometry", keys); }
  void MaterialOtherEvent(NodeKeyTab& keys) override { Note("material", keys); }
  void MaterialStructured(NodeKeyTab& keys) override { Note("assigned", keys); }
  void HideChanged(NodeKeyTab& keys) override { Note("hide", keys); }
  void SelectionChanged(NodeKeyTab& keys) override { Note("selection", keys); }
  void ControllerStructured(NodeKeyTab& keys) override { Note("controller", keys); }
  void Added(NodeKeyTab& keys) override { Note("added", keys); }
  void Deleted(NodeKeyTab& keys) override { Note("deleted", keys); }
  std::vector<std::string> seen;

 private:
  // Writes one entry per key, in key order; a key that no longer resolves to a node records 0,
  // which is how non-node animatables and deleted nodes show up.
  void Note(const char* what, NodeKeyTab& keys) {
    for (int i = 0; i < keys.Count(); ++i) {
      INode* node = NodeEventNamespace::GetNodeByKey(keys[i]);
      seen.push_back(std::string(what) + ":" + std::to_string(node ? node->GetHandle() : 0));
    }
  }
};

// Covers the three object kinds: a triangle mesh converts to itself, a parametric object yields a
// new object on every call that the caller must delete, and a non-convertible object refuses.
TEST_F(MaxHost, ObjectKindsConvertAsTheHostDoes) {
  const Class_ID triId(TRIOBJ_CLASS_ID, 0);
  const unsigned int tri = CubeNode("tri"), param = CubeNode("param", MAXHOST_PARAMETRIC),
                     shape = CubeNode("shape", MAXHOST_NOT_CONVERTIBLE);

  Object* triObject = ObjectOf(tri);
  EXPECT_TRUE(triObject->CanConvertToType(triId));
  // Getting the same pointer back means nothing was made, so the caller must not DeleteMe it.
  EXPECT_EQ(triObject->ConvertToType(0, triId), triObject);

  Object* paramObject = ObjectOf(param);
  EXPECT_TRUE(paramObject->CanConvertToType(triId));
  Object* first = paramObject->ConvertToType(0, triId);
  Object* second = paramObject->ConvertToType(0, triId);
  EXPECT_NE(first, paramObject);
  // Each conversion builds a fresh object, and both stay counted as live until DeleteMe.
  EXPECT_NE(first, second);
  // A cube converts to 12 triangles, two per side.
  EXPECT_EQ(static_cast<TriObject*>(first)->GetMesh().getNumFaces(), 12);
  EXPECT_EQ(MaxHost_LiveConvertedObjects(), 2);
  first->DeleteMe();
  second->DeleteMe();
  EXPECT_EQ(MaxHost_LiveConvertedObjects(), 0);

  Object* shapeObject = ObjectOf(shape);
  EXPECT_FALSE(shapeObject->CanConvertToType(triId));
  // A refused conversion returns null and records no fault.
  EXPECT_EQ(shapeObject->ConvertToType(0, triId), nullptr);
  EXPECT_EQ(MaxHost_FaultCount(), 0);

  // Deleting what the scene owns is a fault; the object stays.
  triObject->DeleteMe();
  EXPECT_EQ(MaxHost_FaultCount(), 1);
  EXPECT_EQ(ObjectOf(tri), triObject);
}

// Positions, faces, material ids and texture data come back unchanged, and the host derives face
// normals and bounds from them.
TEST_F(MaxHost, MeshArraysArriveAsGiven) {
  MeshArrays arrays = MeshArrays::Cube(true);
  // Ids cycle 0, 1, 2 over the faces, so face 5 gets 5 % 3 = 2.
  for (int f = 0; f < 12; ++f) arrays.matIds[f] = f % 3;
  const unsigned int handle = arrays.Create("cube");
  Mesh mesh = static_cast<TriObject*>(ObjectOf(handle))->GetMesh();  // a deep copy
  ASSERT_EQ(mesh.getNumVerts(), 8);
  ASSERT_EQ(mesh.getNumFaces(), 12);
  ASSERT_EQ(mesh.getNumTVerts(), 8);
  EXPECT_EQ(mesh.verts[6], Point3(1, 1, 1));
  EXPECT_EQ(mesh.faces[1].v[1], 3u);
  EXPECT_EQ(mesh.faces[5].getMatID(), 2);
  EXPECT_EQ(mesh.tVerts[3], Point3(0.375f, 0.5f, 0.25f));
  EXPECT_EQ(mesh.tvFace[1].t[2], 2u);

  // After checkNormals the face normals form one contiguous array, so the pointer for face 3 is
  // the pointer for face 0 plus three.
  mesh.checkNormals(TRUE);
  const Point3* normals = mesh.getFaceNormalPtr(0);
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(normals[0], Point3(0, 0, -1));  // bottom faces point down
  EXPECT_EQ(normals[2], Point3(0, 0, 1));
  EXPECT_EQ(mesh.getFaceNormalPtr(3), normals + 3);

  const Box3 box = mesh.getBoundingBox();
  EXPECT_EQ(box.pmin, Point3(0, 0, 0));
  EXPECT_EQ(box.pmax, Point3(1, 1, 1));
  // A default box and the bounds of an empty mesh are both empty, while the cube spans (0,0,0) to
  // (1,1,1).
  EXPECT_TRUE(Box3().IsEmpty());
  EXPECT_FALSE(box.IsEmpty());
  EXPECT_TRUE(Mesh().getBoundingBox().IsEmpty());
}

// Offsets go into the stored mesh vertices, so for a parametric object they show in later
// conversions; non-convertible and unknown nodes return 0.
TEST_F(MaxHost, OffsetVerticesEditsMeshesInPlace) {
  const unsigned int tri = CubeNode("tri");
  const unsigned int parametric = CubeNode("param", MAXHOST_PARAMETRIC);
  const unsigned int shape = CubeNode("shape", MAXHOST_NOT_CONVERTIBLE);
  ASSERT_EQ(MaxHost_OffsetVertices(tri, 1, 2, 3), 1);
  ASSERT_EQ(MaxHost_OffsetVertices(parametric, 0, 0, -1), 1);
  EXPECT_EQ(MaxHost_OffsetVertices(shape, 1, 1, 1), 0);
  EXPECT_EQ(MaxHost_OffsetVertices(9999, 1, 1, 1), 0);
  // Vertex 6 at (1,1,1) plus (1,2,3) gives (2,3,4).
  EXPECT_EQ(static_cast<TriObject*>(ObjectOf(tri))->GetMesh().verts[6], Point3(2, 3, 4));
  const Class_ID triId(TRIOBJ_CLASS_ID, 0);
  Object* converted = ObjectOf(parametric)->ConvertToType(0, triId);
  // The parametric cube's vertex 6 at (1,1,1) plus (0,0,-1) gives (1,1,0) in the converted copy.
  EXPECT_EQ(static_cast<TriObject*>(converted)->GetMesh().verts[6], Point3(1, 1, 0));
  converted->DeleteMe();
}

// Each case breaks one rule of MaxHost_CreateMeshNode, which must then return handle 0.
TEST_F(MaxHost, CreateMeshNodeRefusesBadArrays) {
  const float p[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int f[] = {0, 1, 2};
  // Index 3 equals the vertex count of three, one past the last valid index.
  const int badF[] = {0, 1, 3};
  const float tv[] = {0, 0, 0};
  // There is only one texture vertex, so texture index 1 is out of range.
  const int badTf[] = {0, 0, 1};
  const int badMat[] = {-1};
  struct Case {
    const char* what;
    int kind;
    const float* positions;
    int vertexCount;
    const int* faces;
    const int* matIds;
    int faceCount;
    const float* texVerts;
    int texVertCount;
    const int* texFaces;
  };
  // After the label, the columns follow the argument order of MaxHost_CreateMeshNode.
  const Case refused[] = {
      {"negative vertex count", 0, p, -1, f, nullptr, 1, nullptr, 0, nullptr},
      {"negative face count", 0, p, 3, f, nullptr, -1, nullptr, 0, nullptr},
      {"index out of range", 0, p, 3, badF, nullptr, 1, nullptr, 0, nullptr},
      {"missing positions", 0, nullptr, 3, f, nullptr, 1, nullptr, 0, nullptr},
      {"missing faces", 0, p, 3, nullptr, nullptr, 1, nullptr, 0, nullptr},
      {"texture faces missing", 0, p, 3, f, nullptr, 1, tv, 1, nullptr},
      {"texture index out of range", 0, p, 3, f, nullptr, 1, tv, 1, badTf},
      {"negative material id", 0, p, 3, f, badMat, 1, nullptr, 0, nullptr},
      {"unknown kind", 7, p, 3, f, nullptr, 1, nullptr, 0, nullptr},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(MaxHost_CreateMeshNode("x", c.kind, c.positions, c.vertexCount, c.faces, c.matIds,
                                     c.faceCount, c.texVerts, c.texVertCount, c.texFaces),
              0u)
        << c.what;
  }
  // An empty mesh is a valid node.
  EXPECT_NE(MaxHost_CreateMeshNode("empty", 0, nullptr, 0, nullptr, nullptr, 0, nullptr, 0,
                                   nullptr),
            0u);
}

// Takes a node from no material to a plain one, then to a multi-material whose third slot is
// empty, then back to none.
TEST_F(MaxHost, MaterialsNonePlainAndMultiWithEmptySlots) {
  const unsigned int n = CubeNode("n");
  EXPECT_EQ(Node(n)->GetMtl(), nullptr);

  ASSERT_EQ(MaxHost_SetMaterial(n, "Plain"), 1);
  Mtl* plain = Node(n)->GetMtl();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dynamic_cast<MultiMtl*>(plain), nullptr);
  EXPECT_EQ(plain->NumSubMtls(), 0);
  EXPECT_STREQ(plain->GetName().ToCStr(), "Plain");

  const char* names[] = {"(1) Wood", "(3) Glass", "(7) Empty"};
  const int filled[] = {1, 1, 0};
  // filled marks which slots get a sub-material; slot 2 keeps its name but holds no material.
  ASSERT_EQ(MaxHost_SetMultiMaterial(n, "Multi", 3, names, filled), 1);
  auto* multi = dynamic_cast<MultiMtl*>(Node(n)->GetMtl());
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->NumSubMtls(), 3);
  EXPECT_NE(multi->GetSubMtl(0), nullptr);
  EXPECT_EQ(multi->GetSubMtl(2), nullptr);
  // Index 3 is past the three slots and also gives null.
  EXPECT_EQ(multi->GetSubMtl(3), nullptr);
  EXPECT_STREQ(multi->GetSubMtlSlotName(1, true).ToCStr(), "(3) Glass");
  EXPECT_STREQ(multi->GetSubMtlSlotName(2, true).ToCStr(), "(7) Empty");

  EXPECT_EQ(MaxHost_ClearMaterial(n), 1);
  EXPECT_EQ(Node(n)->GetMtl(), nullptr);
  EXPECT_EQ(MaxHost_SetMaterial(999, "x"), 0);
}

// Enumeration visits nodes in creation order and stops right after the callback that returns
// TREE_ABORT.
TEST_F(MaxHost, SceneEnumerationSelectionAndHidden) {
  const unsigned int a = CubeNode("a"), b = CubeNode("b"), c = CubeNode("c");
  struct Collect : ITreeEnumProc {
    int callback(INode* node) override {
      handles.push_back(node->GetHandle());
      // A stopAfter of 0 never matches a non-empty list, so all sees every node, while two aborts
      // after its second node.
      return handles.size() == stopAfter ? TREE_ABORT : TREE_CONTINUE;
    }
    std::vector<unsigned int> handles;
    size_t stopAfter = 0;
  } all, two;
  two.stopAfter = 2;
  GetCOREInterface7()->GetScene()->EnumTree(&all, 0, true);
  GetCOREInterface7()->GetScene()->EnumTree(&two, 0, true);
  EXPECT_EQ(all.handles, (std::vector<unsigned int>{a, b, c}));
  EXPECT_EQ(two.handles, (std::vector<unsigned int>{a, b}));

  MaxHost_SetHidden(b, 1);
  EXPECT_NE(Node(b)->IsHidden(0, FALSE), 0);
  EXPECT_EQ(Node(a)->IsHidden(0, FALSE), 0);

  // 77 names no node and c appears twice, so only the two distinct live nodes are selected, in the
  // order first given.
  const unsigned int pick[] = {c, 77, a, c};
  EXPECT_EQ(MaxHost_Select(pick, 4), 2);
  INodeTab selection;
  GetCOREInterface7()->GetSelNodeTab(selection);
  ASSERT_EQ(selection.Count(), 2);
  EXPECT_EQ(selection[0]->GetHandle(), c);
  EXPECT_EQ(selection[1]->GetHandle(), a);

  // Deleting a selected node also removes it from the selection, which leaves only a.
  MaxHost_DeleteNode(c);
  INodeTab after;
  GetCOREInterface7()->GetSelNodeTab(after);
  ASSERT_EQ(after.Count(), 1);
  EXPECT_EQ(Node(c), nullptr);
  EXPECT_EQ(Node(0), nullptr);
}

// Events reach a registered callback as node keys, not handles. Keys that resolve to no node, such
// as a plain animatable or a deleted node, are still delivered and show as 0.
TEST_F(MaxHost, NodeEventsReachRegisteredCallbacksWithTheirKeys) {
  Recorder recorder;
  ISceneEventManager* events = GetISceneEventManager();
  // The returned key is checked to be positive and must be kept to unregister at the end.
  const int key = events->RegisterCallback(&recorder, FALSE, 0, FALSE);
  EXPECT_GT(key, 0);
  const unsigned int a = CubeNode("a"), b = CubeNode("b");
  EXPECT_NE(MaxHost_NodeKey(a), static_cast<MaxHostKey>(a));  // keys are not node handles

  const unsigned int both[] = {a, b};
  // One event carrying both nodes yields one recorder entry per node, in the order given.
  MaxHost_FireNodeEvent(MAXHOST_EVENT_GEOMETRY_CHANGED, both, 2);
  const MaxHostKey other = MaxHost_CreateAnimatable();
  EXPECT_NE(Animatable::GetAnimByHandle(other), nullptr);
  EXPECT_NE(Animatable::GetAnimByHandle(other)->SuperClassID(), BASENODE_CLASS_ID);
  const MaxHostKey keys[] = {other, MaxHost_NodeKey(b)};
  // The first key is an animatable that is not a node, so it records material:0.
  MaxHost_FireNodeEventKeys(MAXHOST_EVENT_MATERIAL_OTHER, keys, 2);
  const MaxHostKey keyOfA = MaxHost_NodeKey(a);
  MaxHost_DeleteNode(a);  // the key still resolves while Deleted is delivered
  EXPECT_EQ(Animatable::GetAnimByHandle(keyOfA), nullptr);
  // The key of a deleted node still delivers the event but resolves to nothing, which gives
  // controller:0.
  MaxHost_FireNodeEventKeys(MAXHOST_EVENT_CONTROLLER_STRUCTURED, &keyOfA, 1);
  // An unknown event code returns -1 and delivers nothing.
  EXPECT_EQ(MaxHost_FireNodeEvent(99, both, 2), -1);

  const std::string A = std::to_string(a), B = std::to_string(b);
  // The two added entries come from CubeNode, because the callback was registered before the nodes
  // were made.
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"added:" + A, "added:" + B,
                                                     "geometry:" + A, "geometry:" + B,
                                                     "material:0", "material:" + B,
                                                     "deleted:" + A, "controller:0"}));

  recorder.seen.clear();
  MaxHost_Reset();  // deletes the remaining node through its Deleted event
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"deleted:" + B});
  events->UnRegisterCallback(key);
  // After unregistering, firing the event returns 0.
  EXPECT_EQ(MaxHost_FireNodeEvent(MAXHOST_EVENT_GEOMETRY_CHANGED, both, 2), 0);
}

// Each control edit raises its own event kind for the node it touched, and a refused edit raises
// none. A flushed deletion is delivered after its key stops resolving, so it records deleted:0.
TEST_F(MaxHost, EditsRaiseTheirEventsAndFlushedDeletionsNoLongerResolve) {
  Recorder recorder;
  ISceneEventManager* events = GetISceneEventManager();
  const int key = events->RegisterCallback(&recorder, FALSE, 0, FALSE);
  const unsigned int a = CubeNode("a"), b = CubeNode("b");
  // Drops the added events from creating the two nodes.
  recorder.seen.clear();

  MaxHost_OffsetVertices(a, 1, 0, 0);
  MaxHost_SetMaterial(a, "Wood");
  MaxHost_ClearMaterial(b);
  MaxHost_SetHidden(b, 1);
  const unsigned int both[] = {a, b}, onlyB[] = {b};
  MaxHost_Select(both, 2);
  // Going from {a, b} to {b} reports only a, because b's selection state did not change.
  MaxHost_Select(onlyB, 1);  // a leaves the selection, b stays
  EXPECT_EQ(MaxHost_SetMaterial(4242, "x"), 0);  // refused edits raise nothing
  const MaxHostKey keyOfB = MaxHost_NodeKey(b);
  ASSERT_EQ(MaxHost_DeleteNodeFlushed(b), 1);
  EXPECT_EQ(Node(b), nullptr);
  EXPECT_EQ(Animatable::GetAnimByHandle(keyOfB), nullptr);

  const std::string A = std::to_string(a), B = std::to_string(b);
  EXPECT_EQ(recorder.seen,
            (std::vector<std::string>{"geometry:" + A, "assigned:" + A, "assigned:" + B,
                                      "hide:" + B, "selection:" + A, "selection:" + B,
                                      "selection:" + A, "deleted:0"}));
  events->UnRegisterCallback(key);
}

// Checks the wide printf formats, including %hs for narrow text and a padded %5.1f, and the UTF-8
// conversion of wide text. It then checks that script file-ins are recorded in call order as UTF-8
// paths.
TEST_F(MaxHost, WideTextsAndFileIns) {
  WStr text;
  text.printf(L"%s|%d|%hs|%5.1f|%%s", L"wide \u4e2d", 42, "narrow", 2.25);
  // With %5.1f, 2.25 is printed with one decimal and padded to five characters.
  EXPECT_EQ(std::wstring(text.data()), L"wide \u4e2d|42|narrow|  2.2|%s");
  EXPECT_STREQ(WStr(L"\u4e2d").ToCStr(), "\xe4\xb8\xad");

  EXPECT_EQ(MaxHost_FileInCount(), 0);
  EXPECT_TRUE(filein_script_ex(L"/tmp/a.ms", nullptr, false));
  EXPECT_TRUE(filein_script_ex(L"/tmp/\u00e9.ms", nullptr, false));
  ASSERT_EQ(MaxHost_FileInCount(), 2);
  EXPECT_STREQ(MaxHost_FileIn(0), "/tmp/a.ms");
  EXPECT_STREQ(MaxHost_FileIn(1), "/tmp/\xc3\xa9.ms");
  // An index past the recorded count gives null.
  EXPECT_EQ(MaxHost_FileIn(2), nullptr);
}

}  // namespace
