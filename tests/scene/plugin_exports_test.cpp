// The plug-in library through its exports, loaded with dlopen and bound by
// name as the scripting side binds them, over a scene built with MaxHost_.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bpy_tree.h"
#include "maxhost_control.h"
#include "maxsdk.h"
#include "runtime/max_ostrivel_exports.h"
#include "scene_builder.h"

namespace testsupport {
namespace {

using HandleArrayFn = decltype(GetGeometryChangedNodes);
using CountFn = decltype(GetGeometryChangedNodesCount);
using ClearFn = decltype(ClearGeometryChangedNodes);
using ClearAllFn = decltype(ClearAllGeometryChangedNodes);
using HandleListFn = decltype(GetAllNodes);
// These checks make sure the material and controller exports have the same function types as the
// geometry ones, so one alias per family can bind any of the three by name. If a signature
// differs, the build stops here instead of calling through the wrong type.
static_assert(kOneType<HandleArrayFn, decltype(GetMaterialChangedNodes),
                       decltype(GetControllerChangedNodes)>);
static_assert(kOneType<CountFn, decltype(GetMaterialChangedNodesCount),
                       decltype(GetControllerChangedNodesCount)>);
static_assert(kOneType<ClearFn, decltype(ClearMaterialChangedNodes),
                       decltype(ClearControllerChangedNodes)>);
static_assert(kOneType<ClearAllFn, decltype(ClearAllMaterialChangedNodes),
                       decltype(ClearAllControllerChangedNodes)>);
// GetSelectedNodes has GetAllNodes' type, so HandleList can bind either export through
// HandleListFn.
static_assert(kOneType<HandleListFn, decltype(GetSelectedNodes)>);

// Changed, Clear and the loops below cast a Set to int and use it to index the four name tables.
// The enumerators must stay in table order: Geometry 0, Material 1, Controller 2.
enum class Set { Geometry, Material, Controller };
const char* const kGetNames[] = {"GetGeometryChangedNodes", "GetMaterialChangedNodes",
                                 "GetControllerChangedNodes"};
const char* const kCountNames[] = {"GetGeometryChangedNodesCount",
                                   "GetMaterialChangedNodesCount",
                                   "GetControllerChangedNodesCount"};
const char* const kClearNames[] = {"ClearGeometryChangedNodes", "ClearMaterialChangedNodes",
                                   "ClearControllerChangedNodes"};
const char* const kClearAllNames[] = {"ClearAllGeometryChangedNodes",
                                      "ClearAllMaterialChangedNodes",
                                      "ClearAllControllerChangedNodes"};

// The same path is used to load the library and, after unloading, to confirm with RTLD_NOLOAD that
// it is gone.
fs::path PluginPath() { return BuildBin() / "max_ostrivel_2023.so"; }

// Each test runs against a freshly reset host and its own load of the library. Blocks the library
// hands out are released before it is unloaded.
class PluginExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is reset before loading, so the load registers its callback on an empty host.
    // LoadRegistersOneCallbackAndUnloadRemovesIt expects exactly one callback.
    MaxHost_Reset();
    lib_ = std::make_unique<LoadedLibrary>(PluginPath());
  }
  void TearDown() override {
    // lib_ is null when a test has already unloaded the library itself; then there is no export to
    // call.
    if (lib_) Export<decltype(ReleaseAllMemory)>("ReleaseAllMemory")();
    lib_.reset();
    MaxHost_Reset();
  }

  // Looks the symbol up through LoadedLibrary and returns it as a pointer to the function type Fn,
  // so the result can be called directly with that signature.
  template <class Fn>
  Fn* Export(const char* name) {
    return lib_->Get<Fn>(name);
  }

  // The handles of one changed set, read as the scripting side reads them:
  // the count export, then that many entries of the array export.
  std::vector<int> Changed(Set set) {
    // The count export returns a pointer to an int, and the array export returns an array of
    // pointers, each pointing to one handle.
    const int* count = Export<CountFn>(kCountNames[static_cast<int>(set)])();
    int** array = Export<HandleArrayFn>(kGetNames[static_cast<int>(set)])();
    EXPECT_NE(count, nullptr);
    EXPECT_NE(array, nullptr);
    std::vector<int> handles;
    // If either export returns null, the loop reads nothing. The result is then an empty vector
    // alongside the EXPECT failures above, instead of a dereference of null.
    for (int i = 0; count && array && i < *count; ++i) handles.push_back(*array[i]);
    return handles;
  }

  void Clear(Set set, std::vector<unsigned int> handles) {
    // An empty vector passes a count of 0 together with whatever data() returns for it.
    Export<ClearFn>(kClearNames[static_cast<int>(set)])(static_cast<int>(handles.size()),
                                                       handles.data());
  }

  static void Fire(int event, std::vector<unsigned int> handles) {
    // The host delivers the event to every registered callback for the listed handles. The vector
    // is taken by value so callers can pass braced lists.
    MaxHost_FireNodeEvent(event, handles.data(), static_cast<int>(handles.size()));
  }

  // Handle lists: element 0 is k, then k handles; `length` elements are read.
  std::vector<unsigned int> HandleList(const char* name, size_t length) {
    // Exactly `length` elements are copied, so the caller must not ask for more than the block
    // holds. For example, length 5 on a list with count 3 reads the count, three handles and one
    // more element.
    const unsigned int* block = Export<HandleListFn>(name)();
    if (!block) return {};
    return std::vector<unsigned int>(block, block + length);
  }

  // Null once a test has closed and reset the library; TearDown checks for that.
  std::unique_ptr<LoadedLibrary> lib_;
};

// Table-driven: one fresh node per event kind, then all three sets are checked.
TEST_F(PluginExports, EachEventKindFillsItsOwnSet) {
  struct Case {
    int event;
    std::vector<int> geometry, material, controller;  // 1: the node is recorded there
  };
  // An empty vector means the node must appear in no set. Structured model events and the added,
  // link, hierarchy, name and selection events all record nothing.
  const Case cases[] = {
      {MAXHOST_EVENT_GEOMETRY_CHANGED, {1}, {}, {}},
      {MAXHOST_EVENT_TOPOLOGY_CHANGED, {1}, {}, {}},
      {MAXHOST_EVENT_MAPPING_CHANGED, {1}, {}, {}},
      {MAXHOST_EVENT_EXTENTION_CHANNEL_CHANGED, {1}, {}, {}},
      {MAXHOST_EVENT_MODEL_OTHER, {1}, {}, {}},
      {MAXHOST_EVENT_MODEL_STRUCTURED, {}, {}, {}},
      {MAXHOST_EVENT_MATERIAL_STRUCTURED, {}, {1}, {}},
      {MAXHOST_EVENT_MATERIAL_OTHER, {}, {1}, {}},
      {MAXHOST_EVENT_CONTROLLER_STRUCTURED, {}, {}, {1}},
      {MAXHOST_EVENT_CONTROLLER_OTHER, {}, {}, {1}},
      {MAXHOST_EVENT_ADDED, {}, {}, {}},
      {MAXHOST_EVENT_LINK_CHANGED, {}, {}, {}},
      {MAXHOST_EVENT_HIERARCHY_OTHER, {}, {}, {}},
      {MAXHOST_EVENT_NAME_CHANGED, {}, {}, {}},
      {MAXHOST_EVENT_SELECTION_CHANGED, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // Each round starts from a reset host and cleared sets, so nothing from an earlier event
    // carries over. Handles start again from the first one.
    MaxHost_Reset();
    for (const char* name : kClearAllNames) Export<ClearAllFn>(name)();
    const unsigned int node = CubeNode("n");
    // Confirms that the reset restarted handles at 1, which is what the {1} entries in the table
    // assume.
    ASSERT_EQ(node, 1u);
    Fire(c.event, {node});
    EXPECT_EQ(Changed(Set::Geometry), c.geometry) << "event " << c.event;
    EXPECT_EQ(Changed(Set::Material), c.material) << "event " << c.event;
    EXPECT_EQ(Changed(Set::Controller), c.controller) << "event " << c.event;
  }
}

// Five geometry events that each list a twice, plus a topology event, must still leave one entry:
// a set holds each node at most once.
TEST_F(PluginExports, RepeatedEventsGiveOneEntry) {
  const unsigned int a = CubeNode("a");
  for (int i = 0; i < 5; ++i) Fire(MAXHOST_EVENT_GEOMETRY_CHANGED, {a, a});
  Fire(MAXHOST_EVENT_TOPOLOGY_CHANGED, {a});
  EXPECT_EQ(Changed(Set::Geometry), std::vector<int>{static_cast<int>(a)});
}

TEST_F(PluginExports, ChangedArraysFollowNodeHandlesAndReadingKeepsThem) {
  std::vector<unsigned int> nodes;
  for (const char* name : {"a", "b", "c"}) nodes.push_back(CubeNode(name));
  // The nodes are fired in the order c, a, b, but the expected result is the creation order a, b,
  // c.
  Fire(MAXHOST_EVENT_MATERIAL_OTHER, {nodes[2], nodes[0], nodes[1]});
  const std::vector<int> expected(nodes.begin(), nodes.end());
  EXPECT_EQ(Changed(Set::Material), expected);
  EXPECT_EQ(Changed(Set::Material), expected);  // reading does not clear
}

// With nothing recorded, every array export still returns a non-null pointer and every count is 0,
// so a caller needs no null check.
TEST_F(PluginExports, EmptySetsGiveARegisteredArrayAndZero) {
  for (int s = 0; s < 3; ++s) {
    EXPECT_NE(Export<HandleArrayFn>(kGetNames[s])(), nullptr);
    const int* count = Export<CountFn>(kCountNames[s])();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(*count, 0);
  }
}

TEST_F(PluginExports, MaterialEventsWhileTrackingIsOffAreLost) {
  const unsigned int a = CubeNode("a"), b = CubeNode("b");
  auto setValid = Export<decltype(SetMaterialUpdatedValid)>("SetMaterialUpdatedValid");
  // Switching material tracking off drops material events only.
  setValid(false);
  Fire(MAXHOST_EVENT_MATERIAL_OTHER, {a});
  Fire(MAXHOST_EVENT_GEOMETRY_CHANGED, {a});  // other sets keep recording
  Fire(MAXHOST_EVENT_CONTROLLER_OTHER, {a});
  EXPECT_TRUE(Changed(Set::Material).empty());
  setValid(true);
  EXPECT_TRUE(Changed(Set::Material).empty());  // switching on does not bring it back
  // After switching tracking back on, new material events are recorded again.
  Fire(MAXHOST_EVENT_MATERIAL_STRUCTURED, {b});
  EXPECT_EQ(Changed(Set::Material), std::vector<int>{static_cast<int>(b)});
  // Geometry and controller events fired while material tracking was off were kept.
  EXPECT_EQ(Changed(Set::Geometry), std::vector<int>{static_cast<int>(a)});
  EXPECT_EQ(Changed(Set::Controller), std::vector<int>{static_cast<int>(a)});
}

TEST_F(PluginExports, SetMaterialUpdatedValidReadsOnlyTheLowByte) {
  // Bound with an int argument, as a caller that passes a wider value does.
  auto setValid = Export<void(int)>("SetMaterialUpdatedValid");
  const unsigned int node = CubeNode("n");
  struct Case {
    int value;
    bool records;
  };
  // Traced by low byte: 256 is 0x100, whose low byte is 0, so nothing is recorded. 0x101 has low
  // byte 1, so it records. 0x7f00 has low byte 0. 2 has a nonzero low byte.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{256, false}, Case{0x101, true},
                        Case{0x7f00, false}, Case{2, true}}) {
    // The material set is emptied before each case, so the size reflects that case alone.
    Export<ClearAllFn>("ClearAllMaterialChangedNodes")();
    setValid(c.value);
    Fire(MAXHOST_EVENT_MATERIAL_OTHER, {node});
    EXPECT_EQ(Changed(Set::Material).size(), c.records ? 1u : 0u) << "value " << c.value;
  }
}

TEST_F(PluginExports, KeysThatNameNoNodeChangeNothing) {
  const unsigned int node = CubeNode("gone");
  // The key is taken before deletion, so it refers to a node that no longer exists.
  const MaxHostKey deletedKey = MaxHost_NodeKey(node);
  MaxHost_DeleteNode(node);
  // Four keys, none of which names a live node; the 4 passed below is the length of this array.
  const MaxHostKey keys[] = {MaxHost_CreateAnimatable(), deletedKey, 0, 987654321};
  for (int event : {MAXHOST_EVENT_GEOMETRY_CHANGED, MAXHOST_EVENT_MATERIAL_OTHER,
                    MAXHOST_EVENT_CONTROLLER_OTHER}) {
    MaxHost_FireNodeEventKeys(event, keys, 4);
  }
  for (Set s : {Set::Geometry, Set::Material, Set::Controller}) EXPECT_TRUE(Changed(s).empty());
}

// Deleted while its key still resolves, and deleted after 3ds Max flushed it
// from the undo buffer, when the Deleted event's key resolves to nothing.
TEST_F(PluginExports, DeletedNodeLeavesAllThreeSets) {
  // Each removal path runs from a reset host. The first deletes the node; the second also flushes
  // it, so the Deleted event's key no longer resolves.
  for (auto remove : {MaxHost_DeleteNode, MaxHost_DeleteNodeFlushed}) {
    MaxHost_Reset();
    const unsigned int keep = CubeNode("keep"), gone = CubeNode("gone");
    for (int event : {MAXHOST_EVENT_GEOMETRY_CHANGED, MAXHOST_EVENT_MATERIAL_OTHER,
                      MAXHOST_EVENT_CONTROLLER_OTHER}) {
      Fire(event, {keep, gone});
    }
    // The removal function returns 1 on success.
    ASSERT_EQ(remove(gone), 1);
    // A new node may take the freed memory; it must not show up as changed.
    const unsigned int fresh = CubeNode("fresh");
    for (Set s : {Set::Geometry, Set::Material, Set::Controller}) {
      // Only keep remains in each of the three sets, even though gone was recorded in all of them.
      EXPECT_EQ(Changed(s), std::vector<int>{static_cast<int>(keep)});
    }
    EXPECT_NE(fresh, 0u);
  }
}

// Edits made through the host raise their own events, as in 3ds Max.
TEST_F(PluginExports, HostEditsAreRecordedWithoutFiringByHand) {
  // Slot names for the two-slot multi-material. The lambda captures them by reference, so they
  // must outlive the cases array.
  const char* slots[] = {"(1) Wood", "(2) Glass"};
  const struct {
    const char* what;
    std::function<int(unsigned int)> edit;
    // nullopt means the edit must not record the node in any set.
    std::optional<Set> recordedIn;
  } cases[] = {
      {"vertices moved", [](unsigned int h) { return MaxHost_OffsetVertices(h, 0, 0, 1); },
       Set::Geometry},
      {"material set", [](unsigned int h) { return MaxHost_SetMaterial(h, "Wood"); },
       Set::Material},
      {"multi-material set",
       [&](unsigned int h) { return MaxHost_SetMultiMaterial(h, "multi", 2, slots, nullptr); },
       Set::Material},
      {"material taken away", [](unsigned int h) { return MaxHost_ClearMaterial(h); },
       Set::Material},
      {"hidden", [](unsigned int h) { return MaxHost_SetHidden(h, 1); }, std::nullopt},
      {"selected", [](unsigned int h) { return MaxHost_Select(&h, 1); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the sets are cleared, not the host, so each case creates a new node.
    for (const char* clearAll : kClearAllNames) Export<ClearAllFn>(clearAll)();
    const unsigned int node = CubeNode("edited");
    // Each edit returns 1 on success.
    ASSERT_EQ(c.edit(node), 1);
    for (Set s : {Set::Geometry, Set::Material, Set::Controller}) {
      // The node is expected only in the set named by recordedIn, and an empty vector everywhere
      // else.
      const bool recorded = c.recordedIn && *c.recordedIn == s;
      EXPECT_EQ(Changed(s), recorded ? std::vector<int>{static_cast<int>(node)} : std::vector<int>{});
    }
  }
}

TEST_F(PluginExports, ClearByHandleRemovesRecordedNodesAndIgnoresTheRest) {
  const unsigned int a = CubeNode("a"), b = CubeNode("b"), c = CubeNode("c");
  for (int event : {MAXHOST_EVENT_GEOMETRY_CHANGED, MAXHOST_EVENT_MATERIAL_OTHER,
                    MAXHOST_EVENT_CONTROLLER_OTHER}) {
    Fire(event, {a, b});
  }
  for (Set s : {Set::Geometry, Set::Material, Set::Controller}) {
    Clear(s, {a, 4242});      // one recorded node, one handle that names nothing
    Clear(s, {c});            // a node that is not in the set
    Clear(s, {});             // count 0
    // A negative count, or a positive count with a null array, must leave the set unchanged.
    Export<ClearFn>(kClearNames[static_cast<int>(s)])(-3, nullptr);  // negative count
    Export<ClearFn>(kClearNames[static_cast<int>(s)])(2, nullptr);   // no array
    // After all five clears, only b is left, because a was the only recorded node among the
    // handles passed.
    EXPECT_EQ(Changed(s), std::vector<int>{static_cast<int>(b)});
  }
  // Each clear touches only its own set.
  Fire(MAXHOST_EVENT_GEOMETRY_CHANGED, {a});
  // Clearing material removes a and b there. Geometry, where a was recorded again, keeps both.
  Clear(Set::Material, {a, b});
  EXPECT_EQ(Changed(Set::Geometry), (std::vector<int>{static_cast<int>(a), static_cast<int>(b)}));
  EXPECT_TRUE(Changed(Set::Material).empty());
}

TEST_F(PluginExports, ClearAllEmptiesOnlyItsSet) {
  const unsigned int a = CubeNode("a");
  for (int event : {MAXHOST_EVENT_GEOMETRY_CHANGED, MAXHOST_EVENT_MATERIAL_OTHER,
                    MAXHOST_EVENT_CONTROLLER_OTHER}) {
    Fire(event, {a});
  }
  for (int s = 0; s < 3; ++s) {
    Export<ClearAllFn>(kClearAllNames[s])();
    // Clearing set s empties every set with an index up to s, while later sets still hold a. For
    // example, at s = 1, geometry and material are empty and controller has one entry.
    for (int t = 0; t < 3; ++t) EXPECT_EQ(Changed(static_cast<Set>(t)).size(), t > s ? 1u : 0u);
  }
}

TEST_F(PluginExports, GetAllNodesSkipsHiddenNodesAndZeroesTheRest) {
  // An empty scene gives a count of 0 and nothing after it.
  EXPECT_EQ(HandleList("GetAllNodes", 1), (std::vector<unsigned int>{0}));
  const unsigned int a = CubeNode("a"), hidden = CubeNode("hidden"), c = CubeNode("c");
  // A node created as MAXHOST_NOT_CONVERTIBLE is still listed.
  const unsigned int shape = CubeNode("shape", MAXHOST_NOT_CONVERTIBLE);
  MaxHost_SetHidden(hidden, 1);
  // The hidden node is skipped, so the count is 3. The fifth element read is expected to be 0.
  EXPECT_EQ(HandleList("GetAllNodes", 5), (std::vector<unsigned int>{3, a, c, shape, 0}));
  for (unsigned int h : {a, c, shape}) MaxHost_SetHidden(h, 1);
  // With every node hidden, the count is 0 and the elements read after it are 0 as well.
  EXPECT_EQ(HandleList("GetAllNodes", 5), (std::vector<unsigned int>{0, 0, 0, 0, 0}));
}

TEST_F(PluginExports, GetSelectedNodesListsTheSelectionInOrder) {
  EXPECT_EQ(HandleList("GetSelectedNodes", 1), (std::vector<unsigned int>{0}));
  const unsigned int a = CubeNode("a"), b = CubeNode("b"), c = CubeNode("c");
  // b stays in the selection list even though it is hidden.
  MaxHost_SetHidden(b, 1);  // hidden nodes can still be selected
  const unsigned int selection[] = {c, a, b};
  MaxHost_Select(selection, 3);
  // Handles come back in the order passed to MaxHost_Select (c, a, b), not in creation order.
  EXPECT_EQ(HandleList("GetSelectedNodes", 4), (std::vector<unsigned int>{3, c, a, b}));
}

TEST_F(PluginExports, DiagnosticTexts) {
  char** texts = Export<decltype(GetDataTest)>("GetDataTest")();
  ASSERT_NE(texts, nullptr);
  EXPECT_STREQ(texts[0], "the size of the float: 4");
  EXPECT_STREQ(texts[1], "the size of the point3: 12");
  EXPECT_STREQ(texts[2],
               "data getted: 0.00, 0.00, 0.00, 0.00, 1.00, 2.00, 1.00, 3.00, 2.00");
  // A second call returns the same pointer, so the texts are not built again on each call.
  EXPECT_EQ(Export<decltype(GetDataTest)>("GetDataTest")(), texts);

  auto maxSdkTest = Export<decltype(MaxSDKTest)>("MaxSDKTest");
  // With an empty selection, the fixed text is returned.
  EXPECT_STREQ(maxSdkTest(), "None has been selected");
  std::vector<unsigned int> nodes;
  for (int i = 0; i < 3; ++i) nodes.push_back(CubeNode("n"));
  const unsigned int selection[] = {nodes[1], nodes[0], nodes[2]};
  MaxHost_Select(selection, 3);
  // The handle reported is the first node in selection order, nodes[1], not the first one created.
  EXPECT_EQ(std::string(maxSdkTest()),
            "Selected nodes: 3, First node handle: " + std::to_string(nodes[1]));
}

TEST_F(PluginExports, ReleaseAllMemoryTwiceInARowAndOnAFreshLibrary) {
  // Release is called twice in a row, and on a library that has handed out nothing yet.
  Export<decltype(ReleaseAllMemory)>("ReleaseAllMemory")();
  Export<decltype(ReleaseAllMemory)>("ReleaseAllMemory")();
  Export<decltype(ReleaseWMeshManagerMemmory)>("ReleaseWMeshManagerMemmory")();
  const unsigned int a = CubeNode("a");
  // The tracker still records after those releases.
  Fire(MAXHOST_EVENT_GEOMETRY_CHANGED, {a});
  EXPECT_EQ(Changed(Set::Geometry), std::vector<int>{static_cast<int>(a)});
  Export<decltype(ReleaseAllMemory)>("ReleaseAllMemory")();
  // Releasing frees what was handed out, not what the tracker holds.
  EXPECT_EQ(Changed(Set::Geometry), std::vector<int>{static_cast<int>(a)});
}

TEST_F(PluginExports, LoadRegistersOneCallbackAndUnloadRemovesIt) {
  // The load in SetUp registered exactly one callback.
  EXPECT_EQ(MaxHost_CallbackCount(), 1);
  const unsigned int a = CubeNode("a");
  Fire(MAXHOST_EVENT_GEOMETRY_CHANGED, {a});
  Changed(Set::Geometry);  // leave blocks behind for the unload to free
  // Close unloads the library, then reset drops the wrapper, so TearDown skips its release call.
  lib_->Close();
  lib_.reset();
  // Really unloaded, and nothing of it is called any more.
  EXPECT_EQ(dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(MaxHost_CallbackCount(), 0);
  for (int event = 0; event < MAXHOST_EVENT_COUNT; ++event) {
    // Once no callback is registered, firing any event kind returns 0, as asserted.
    EXPECT_EQ(MaxHost_FireNodeEvent(event, &a, 1), 0);
  }
  // a is removed before reloading, and the new load's geometry set must start empty.
  MaxHost_DeleteNode(a);
  // A fresh load starts with empty sets.
  lib_ = std::make_unique<LoadedLibrary>(PluginPath());
  EXPECT_EQ(MaxHost_CallbackCount(), 1);
  EXPECT_TRUE(Changed(Set::Geometry).empty());
}

}  // namespace
}  // namespace testsupport
