// The 2024 build of the plug-in library through its exports, loaded with
// dlopen and bound by name as the scripting side binds them: material change
// counters, the selection lookup, 3-float texture coordinates, material
// groups 1..N with the mesh debug file, hidden nodes and controller events.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bpy_tree.h"
#include "maxhost_control.h"
#include "maxsdk.h"
#include "mesh_scene.h"
#include "runtime/max_ostrivel_exports.h"
#include "zipc_decode.h"

namespace testsupport {
namespace {

using HandleArrayFn = decltype(GetGeometryChangedNodes);
using CountFn = decltype(GetGeometryChangedNodesCount);
using ClearAllFn = decltype(ClearAllGeometryChangedNodes);
using EditFn = decltype(ostrivel_editMaterialChangedNodes);
static_assert(kOneType<HandleArrayFn, decltype(GetMaterialChangedNodes),
                       decltype(GetControllerChangedNodes),
                       decltype(ostrivel_GetMaterialChangedNodes)>);
static_assert(kOneType<CountFn, decltype(GetMaterialChangedNodesCount),
                       decltype(GetControllerChangedNodesCount),
                       decltype(ostrivel_GetMaterialChangedNodesCount)>);
static_assert(kOneType<ClearAllFn, decltype(ClearAllMaterialChangedNodes),
                       decltype(ClearAllControllerChangedNodes),
                       decltype(ostrivel_ClearAllMaterialChangedNodes)>);
using Table = decltype(GetWMeshFromNode(0));

fs::path PluginPath() { return BuildBin() / "max_ostrivel_2024.so"; }

// Each test starts from a reset host and a freshly loaded library, with the mesh debug file placed
// in a new temporary directory, so debug lines never carry over between tests.
class Plugin2024 : public ::testing::Test {
 protected:
  void SetUp() override {
    MaxHost_Reset();
    debugFile_ = NewTempDir("mesh-debug") / "mesh-debug.txt";
    // Settings are read when the library loads.
    setenv("OSTRIVEL_MESH_DEBUG_FILE", debugFile_.c_str(), 1);
    lib_ = std::make_unique<LoadedLibrary>(PluginPath());
  }
  void TearDown() override {
    // Memory is released through the library's own export before unloading, since that call needs
    // the library still loaded.
    if (lib_) Export<decltype(ReleaseAllMemory)>("ReleaseAllMemory")();
    lib_.reset();
    unsetenv("OSTRIVEL_MESH_DEBUG_FILE");
    // The host is reset again so that no scene state reaches the next test.
    MaxHost_Reset();
  }

  template <class Fn>
  Fn* Export(const char* name) {
    return lib_->Get<Fn>(name);
  }

  // A handle array read as the scripting side reads it: the count, then that
  // many entries.
  std::vector<int> Read(const char* countName, const char* arrayName) {
    // Both exports are called anew on every read. The count is a pointer to an int and each array
    // entry is a pointer to one handle, so the loop dereferences twice.
    const int* count = Export<CountFn>(countName)();
    int** array = Export<HandleArrayFn>(arrayName)();
    EXPECT_NE(count, nullptr);
    EXPECT_NE(array, nullptr);
    std::vector<int> handles;
    // A null count or array gives an empty list, and the EXPECTs above already mark the failure.
    for (int i = 0; count && array && i < *count; ++i) handles.push_back(*array[i]);
    return handles;
  }
  // The ostrivel_ exports report the counter-based list, while the unprefixed ones report the
  // plain material set.
  std::vector<int> CounterNodes() {
    return Read("ostrivel_GetMaterialChangedNodesCount", "ostrivel_GetMaterialChangedNodes");
  }
  std::vector<int> MaterialSet() {
    return Read("GetMaterialChangedNodesCount", "GetMaterialChangedNodes");
  }
  void Edit(int delta, std::vector<unsigned int> handles) {
    Export<EditFn>("ostrivel_editMaterialChangedNodes")(
        delta, static_cast<int>(handles.size()), handles.data());
  }
  static void Fire(int event, std::vector<unsigned int> handles) {
    MaxHost_FireNodeEvent(event, handles.data(), static_cast<int>(handles.size()));
  }

  Table FromNode(unsigned int handle) {
    return Export<decltype(GetWMeshFromNode)>("GetWMeshFromNode")(handle);
  }
  // Header and rows of a table, slots as texts.
  static std::vector<std::vector<std::string>> Rows(Table table) {
    std::vector<std::vector<std::string>> rows;
    if (!table) return rows;
    // Slot 0 of the header is the row count as text. Each row contributes only its first seven
    // slots.
    rows.push_back({table[0][0], table[0][1]});
    const int count = std::atoi(table[0][0]);
    for (int i = 1; i <= count; ++i) rows.emplace_back(table[i], table[i] + 7);
    return rows;
  }
  static void Select(std::vector<unsigned int> handles) {
    MaxHost_Select(handles.data(), static_cast<int>(handles.size()));
  }

  // Every line must end in CR LF. A last piece without one is kept as "unterminated: ...", so a
  // missing terminator fails the comparison. A missing file reads as no lines.
  std::vector<std::string> DebugLines() const {
    std::ifstream in(debugFile_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string all = text.str(), line;
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find("\r\n", at);
      if (end == std::string::npos) {
        lines.push_back("unterminated: " + all.substr(at));
        break;
      }
      lines.push_back(all.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  fs::path debugFile_;
  std::unique_ptr<LoadedLibrary> lib_;
};

// ---- Material change counters ----------------------------------------------

TEST_F(Plugin2024, CountersFollowEventsEditsAndClears) {
  // As the cases read, an edit adds delta to a node's counter and an event lowers it by one. A
  // node is reported while its counter is below zero, and a delta of 0 removes the counter.
  enum Op { Event, EditA, EditAA, EditAB, ClearCounters, ClearSet };
  struct Step {
    Op op;
    int delta = 0;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool aReported;
  };
  // Traced through the cases: "+1 then two events" gives 1 - 1 - 1 = -1, which is reported. "A
  // handle twice" with two events leaves 2 - 2 = 0, which is not reported, but three events give
  // -1, which is. "No wrap above" stays at INT_MAX, so it is not reported.
  const Case cases[] = {
      {"two events", {{Event}, {Event}}, true},
      {"+1 absorbs one event", {{EditA, 1}, {Event}}, false},
      {"+1 then two events", {{EditA, 1}, {Event}, {Event}}, true},
      {"+1 without events", {{EditA, 1}}, false},
      {"-1 without events", {{EditA, -1}}, true},
      {"delta 0 erases", {{Event}, {EditA, 0}}, false},
      {"erased, then an event", {{Event}, {EditA, 0}, {Event}}, true},
      {"a handle twice counts once", {{EditAA, 2}, {Event}, {Event}}, false},
      {"a handle twice, three events", {{EditAA, 2}, {Event}, {Event}, {Event}}, true},
      {"clear all counters", {{Event}, {Event}, {ClearCounters}}, false},
      {"the set's clear leaves counters", {{Event}, {ClearSet}}, true},
      {"two nodes in one edit", {{EditAB, -3}, {Event}}, true},
      // Counters keep to 32 bits: pushed past a limit they stay there.
      {"no wrap above", {{EditA, INT_MAX}, {EditA, INT_MAX}}, false},
      {"no wrap below", {{EditA, INT_MIN}, {EditA, INT_MIN}, {Event}}, true},
  };
  for (const Case& c : cases) {
    // Every case starts from an empty host with both lists cleared, so nodes a and b are fresh
    // each time.
    MaxHost_Reset();
    Export<ClearAllFn>("ostrivel_ClearAllMaterialChangedNodes")();
    Export<ClearAllFn>("ClearAllMaterialChangedNodes")();
    const unsigned int a = scenetest::AddNode(scenetest::Box(), "a");
    const unsigned int b = scenetest::AddNode(scenetest::Box(), "b");
    bool eventSeen = false;
    for (const Step& s : c.steps) {
      switch (s.op) {
        // Only an event reaches the material set, and eventSeen tracks whether a should appear
        // there.
        case Event: Fire(MAXHOST_EVENT_MATERIAL_OTHER, {a}); eventSeen = true; break;
        case EditA: Edit(s.delta, {a}); break;
        case EditAA: Edit(s.delta, {a, a}); break;
        case EditAB: Edit(s.delta, {a, b}); break;
        case ClearCounters: Export<ClearAllFn>("ostrivel_ClearAllMaterialChangedNodes")(); break;
        // Clearing the set forgets the events seen so far, but the counters keep their values.
        case ClearSet: Export<ClearAllFn>("ClearAllMaterialChangedNodes")(); eventSeen = false; break;
      }
    }
    const std::vector<int> reported = CounterNodes();
    // b is touched only by the EditAB case, so that case alone expects b to be reported.
    const bool bReported = c.steps[0].op == EditAB;
    EXPECT_EQ(std::count(reported.begin(), reported.end(), static_cast<int>(a)), c.aReported)
        << c.what;
    EXPECT_EQ(std::count(reported.begin(), reported.end(), static_cast<int>(b)), bReported)
        << c.what;
    // The material set records every event, whatever the counters say.
    EXPECT_EQ(MaterialSet(), eventSeen ? std::vector<int>{static_cast<int>(a)} : std::vector<int>{})
        << c.what;
  }
}

// In handle order: the tracker keeps handles, never node addresses.
TEST_F(Plugin2024, CountersReportInHandleOrderAndIgnoreBadArguments) {
  EXPECT_TRUE(CounterNodes().empty());  // count 0, an array without entries
  std::vector<unsigned int> nodes;
  for (const char* name : {"a", "b", "c"}) nodes.push_back(scenetest::AddNode(scenetest::Box(), name));
  // The event lists the nodes out of order, as c, a, b, yet the report must come back sorted by
  // handle.
  Fire(MAXHOST_EVENT_MATERIAL_STRUCTURED, {nodes[2], nodes[0], nodes[1]});
  std::vector<int> expected(nodes.begin(), nodes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(CounterNodes(), expected);

  // Each call below is malformed in one way and must leave the three counters as they are.
  auto edit = Export<EditFn>("ostrivel_editMaterialChangedNodes");
  unsigned int all[] = {nodes[0], nodes[1], nodes[2]};
  edit(5, 0, all);          // count 0
  edit(5, -2, all);         // negative count
  edit(5, 3, nullptr);      // no array
  Edit(5, {4242, 0});       // handles that name no node
  EXPECT_EQ(CounterNodes(), expected);
}

// Also when the node was freed before its Deleted event, its counter came
// from an edit alone, or the material set was cleared before.
TEST_F(Plugin2024, DeletedNodeLeavesTheCounters) {
  struct Case {
    const char* name;
    bool byEvent;
    bool clearSetFirst;
    int (*remove)(unsigned int);
  };
  const Case cases[] = {
      {"event", true, false, MaxHost_DeleteNode},
      {"event, freed first", true, false, MaxHost_DeleteNodeFlushed},
      {"edit only, freed first", false, false, MaxHost_DeleteNodeFlushed},
      {"event, set cleared", true, true, MaxHost_DeleteNodeFlushed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Export<ClearAllFn>("ostrivel_ClearAllMaterialChangedNodes")();
    const unsigned int keep = scenetest::AddNode(scenetest::Box(), "keep");
    const unsigned int gone = scenetest::AddNode(scenetest::Box(), "gone");
    // gone gets its counter either from an event or from an edit of -1. Both put it below zero, so
    // both nodes are reported before the deletion.
    if (c.byEvent) {
      Fire(MAXHOST_EVENT_MATERIAL_OTHER, {keep, gone});
    } else {
      Edit(-1, {keep, gone});
    }
    if (c.clearSetFirst) Export<ClearAllFn>("ClearAllMaterialChangedNodes")();
    ASSERT_EQ(c.remove(gone), 1);
    scenetest::AddNode(scenetest::Box(), "fresh");  // may take the freed address
    // Only keep is left. The deleted node's handle is dropped, and the fresh node has no counter
    // of its own.
    EXPECT_EQ(CounterNodes(), std::vector<int>{static_cast<int>(keep)});
  }
}

// ---- Change tracking and node lists ------------------------------------------

TEST_F(Plugin2024, EventKindsAndTheMissingSwitch) {
  // This build exports no SetMaterialUpdatedValid, yet the material events below are still
  // recorded.
  EXPECT_EQ(dlsym(lib_->handle(), "SetMaterialUpdatedValid"), nullptr);
  struct Case {
    int event;
    bool geometry, material, controller;
  };
  // Only the geometry-changed event, the two material events and the controller-other event record
  // the node. The model-structured and controller-structured events record nothing.
  const Case cases[] = {
      {MAXHOST_EVENT_GEOMETRY_CHANGED, true, false, false},
      {MAXHOST_EVENT_MODEL_STRUCTURED, false, false, false},
      {MAXHOST_EVENT_MATERIAL_STRUCTURED, false, true, false},
      {MAXHOST_EVENT_MATERIAL_OTHER, false, true, false},
      {MAXHOST_EVENT_CONTROLLER_STRUCTURED, false, false, false},
      {MAXHOST_EVENT_CONTROLLER_OTHER, false, false, true},
  };
  for (const Case& c : cases) {
    MaxHost_Reset();
    for (const char* kind : {"Geometry", "Material", "Controller"}) {
      // The three clear exports are bound by composed names through the single ClearAllFn type.
      Export<ClearAllFn>(("ClearAll" + std::string(kind) + "ChangedNodes").c_str())();
    }
    const unsigned int node = scenetest::AddNode(scenetest::Box(), "n");
    Fire(c.event, {node});
    const std::vector<int> one{static_cast<int>(node)}, none;
    EXPECT_EQ(Read("GetGeometryChangedNodesCount", "GetGeometryChangedNodes"),
              c.geometry ? one : none) << "event " << c.event;
    EXPECT_EQ(MaterialSet(), c.material ? one : none) << "event " << c.event;
    EXPECT_EQ(Read("GetControllerChangedNodesCount", "GetControllerChangedNodes"),
              c.controller ? one : none) << "event " << c.event;
  }
}

TEST_F(Plugin2024, GetAllNodesListsHiddenNodes) {
  const unsigned int a = scenetest::AddNode(scenetest::Box(), "a");
  const unsigned int hidden = scenetest::AddNode(scenetest::Box(), "hidden");
  const unsigned int c = scenetest::AddNode(scenetest::Box(), "c");
  MaxHost_SetHidden(hidden, 1);
  const unsigned int* block = Export<decltype(GetAllNodes)>("GetAllNodes")();
  ASSERT_NE(block, nullptr);
  // The block is the count followed by that many handles, in the order the nodes were added, with
  // the hidden node included.
  EXPECT_EQ(std::vector<unsigned int>(block, block + 4),
            (std::vector<unsigned int>{3, a, hidden, c}));
}

// ---- GetWMeshFromNode --------------------------------------------------------

TEST_F(Plugin2024, NodeIsLookedUpInTheSelection) {
  const unsigned int node = scenetest::AddNode(scenetest::Box(), "box");
  const unsigned int other = scenetest::AddNode(scenetest::Box(), "other");
  // The not-found table is a header only: a row count of 0 and the failure text.
  const std::vector<std::vector<std::string>> notFound{{"0", "Failed to Get WMesh."}};
  EXPECT_EQ(Rows(FromNode(node)), notFound);  // nothing selected
  Select({other});
  EXPECT_EQ(Rows(FromNode(node)), notFound);  // another node selected
  EXPECT_EQ(Rows(FromNode(4242)), notFound);  // no such node
  Select({other, node});
  const auto rows = Rows(FromNode(node));
  ASSERT_EQ(rows.size(), 2u);
  // A plain box yields one row with the header text "No SubMeshes.", and slot 0 of that row
  // decodes to the box's positions.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "No SubMeshes."}));
  EXPECT_EQ(scenetest::ZipcValues<float>(rows[1][0]), scenetest::Box().positions);
}

TEST_F(Plugin2024, TextureCoordinatesKeepThreeUnclampedFloats) {
  struct Case {
    const char* what;
    std::vector<float> texVerts;
    std::vector<float> uvs;  // expected WMesh.uvs values
    const char* header;      // start of the uvs text: "ZIPC" and the raw byte count
  };
  // The header's raw count is HexLittleEndian32 of the byte count. Three fallback floats are 12
  // bytes, giving "0C000000", and six held floats are 24 bytes, giving "18000000".
  const Case cases[] = {
      {"no texture vertices", {}, {0, 0, 1}, "ZIPC0C000000"},
      {"kept as held",
       {12345.5f, -20000, 0.75f, 0.25f, 0.5f, -3},
       {12345.5f, -20000, 0.75f, 0.25f, 0.5f, -3},
       "ZIPC18000000"},
  };
  for (const Case& c : cases) {
    MaxHost_Reset();
    scenetest::SceneMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.faces = {0, 1, 2};
    if (!c.texVerts.empty()) {
      mesh.texVerts = c.texVerts;
      // texFaces picks texture vertices 1, 0, 1 for the triangle's corners, and slot 5 of the row
      // must return them as the uv indices.
      mesh.texFaces = {1, 0, 1};
    }
    const unsigned int node = scenetest::AddNode(mesh);
    Select({node});
    const auto rows = Rows(FromNode(node));
    ASSERT_EQ(rows.size(), 2u) << c.what;
    // rfind at position 0 works as a starts-with test on the uvs text.
    EXPECT_EQ(rows[1][2].rfind(c.header, 0), 0u) << c.what << ": " << rows[1][2];
    EXPECT_EQ(scenetest::ZipcValues<float>(rows[1][2]), c.uvs) << c.what;
    // Without texture vertices, the single fallback coordinate serves every corner, so the indices
    // are all 0.
    const std::vector<int> uvIndices =
        c.texVerts.empty() ? std::vector<int>{0, 0, 0} : std::vector<int>{1, 0, 1};
    EXPECT_EQ(scenetest::ZipcValues<int>(rows[1][5]), uvIndices) << c.what;
  }
}

TEST_F(Plugin2024, MaterialGroupsAreTheSlotNumbersWithDebugLines) {
  struct Case {
    const char* what;
    std::vector<std::string> slots;
    std::vector<int> filled;
    std::vector<int> faceIds;  // 0-based, one per face
    std::vector<std::string> header;
    std::vector<std::string> materialIds;
    std::vector<size_t> groupFaces;
    std::vector<std::string> lines;
  };
  // In the first case, face ids 0, 1 and 2 fall on the three slots, and the two faces with id 5
  // form a fourth group of two whose debug lines print the id 1-based as "faceId: 6". In the
  // second case there are no slots, so both faces go into group "1" and each gets a line, 1-based
  // as 1 and 4.
  const Case cases[] = {
      {"three slots, ids 0, 1, 2, 5",
       {"(9) Wood", "", "Glass"},
       {1, 0, 1},
       {0, 1, 2, 5, 5},
       {"4", ""},
       {"1", "2", "3", "1024"},
       {1, 1, 1, 2},
       {"SubMtlNum: 3", "SubMtlID: 1", "SubMtlID: 2", "SubMtlID: 3", "faceId: 6",
        "faceId: 6"}},
      {"no slots",
       {},
       {},
       {0, 3},
       {"1", ""},
       {"1"},
       {2},
       {"SubMtlNum: 0", "faceId: 1", "faceId: 4"}},
  };
  for (const Case& c : cases) {
    MaxHost_Reset();
    // The debug file is removed for each case so that DebugLines sees only this case's lines.
    fs::remove(debugFile_);
    scenetest::SceneMesh mesh = scenetest::Strip(static_cast<int>(c.faceIds.size()), c.faceIds);
    const unsigned int node = scenetest::AddNode(mesh);
    scenetest::SetMultiMaterial(node, c.slots, c.filled);
    Select({node});
    const auto rows = Rows(FromNode(node));
    // The table holds the header followed by one row per material group.
    ASSERT_EQ(rows.size(), 1 + c.materialIds.size()) << c.what;
    EXPECT_EQ(rows[0], c.header) << c.what;
    for (size_t i = 0; i < c.materialIds.size(); ++i) {
      // Slot 6 of each row holds the group's material id.
      EXPECT_EQ(rows[1 + i][6], c.materialIds[i]) << c.what;
      // Unwelded: 9 position and 9 texture floats per face.
      const size_t faces = c.groupFaces[i];
      EXPECT_EQ(scenetest::ZipcValues<float>(rows[1 + i][0]).size(), 9 * faces) << c.what;
      EXPECT_EQ(scenetest::ZipcValues<float>(rows[1 + i][2]).size(), 9 * faces) << c.what;
    }
    EXPECT_EQ(DebugLines(), c.lines) << c.what;
  }
}

TEST_F(Plugin2024, DebugLinesAppendAcrossCallsAndAnUnwritableFileChangesNothing) {
  scenetest::SceneMesh mesh = scenetest::Strip(2, {0, 0});
  const unsigned int node = scenetest::AddNode(mesh);
  scenetest::SetMultiMaterial(node, {"a"});
  Select({node});
  // Two calls on a one-slot mesh append two pairs of lines to the same file.
  FromNode(node);
  FromNode(node);
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{"SubMtlNum: 1", "SubMtlID: 1",
                                                    "SubMtlNum: 1", "SubMtlID: 1"}));

  // The library is unloaded and loaded again so that the new, unwritable path is read on load.
  lib_.reset();
  setenv("OSTRIVEL_MESH_DEBUG_FILE", (debugFile_.parent_path() / "no-such-dir" / "x").c_str(), 1);
  lib_ = std::make_unique<LoadedLibrary>(PluginPath());
  Select({node});
  const auto rows = Rows(FromNode(node));
  // The table comes back whole even though no debug line can be written.
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", ""}));
}

}  // namespace
}  // namespace testsupport
