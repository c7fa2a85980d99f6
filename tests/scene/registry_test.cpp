// The returned-memory registries in process: freeing forms, release exports,
// unload order, registration from many threads at once, and blocks handed to
// a registry that cannot grow.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "failing_allocations.h"
#include "maxhost_control.h"
#include "maxsdk.h"
#include "mesh/max_mesh.h"
#include "mesh/result_table.h"
#include "mesh/wmesh_records.h"
#include "nodes/change_tracker.h"
#include "nodes/node_sets.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/returned_memory_registry.h"
#include "scene_builder.h"
#include "textures/texture_reencode.h"

using namespace ostrivel;

namespace {

using Accessor = ReturnedMemoryRegistry& (*)();
// Pairs a printable name with an accessor. Sizes() and the index-based checks below rely on
// kRegistries' order: index 1 is UploadTableRegistry, index 4 is WMeshManager.
struct Named {
  const char* name;
  Accessor get;
};
const Named kRegistries[] = {
    {"StringRegistry", StringRegistry},
    {"UploadTableRegistry", UploadTableRegistry},
    {"ResultArrayRegistry", ResultArrayRegistry},
    {"RowArrayRegistry", RowArrayRegistry},
    {"WMeshManager", WMeshManager},
    {"TriObjectRegistry", TriObjectRegistry},
    {"HandleArrayRegistry", HandleArrayRegistry},
    {"IntBlockRegistry", IntBlockRegistry},
    {"CountRegistry", CountRegistry},
    {"TextureStringRegistry", TextureStringRegistry},
};

// Allocations of this size or more fail while a test holds FailingAllocations:
// far above what the calls under test allocate, so only a registry's list
// growing past it fails.
constexpr size_t kGrowthLimit = size_t(1) << 20;

// Adds empty slots until the registry's list cannot grow under kGrowthLimit.
void FillUntilFull(ReturnedMemoryRegistry& registry) {
  // Precondition: a FailingAllocations must be active, or this loop only ends when memory runs
  // out. Null slots count toward Size(), so the list grows until its next growth reaches
  // kGrowthLimit and throws.
  for (;;) {
    try {
      registry.Add(nullptr);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
}

// A call that fails by throwing std::bad_alloc.
std::function<bool()> Throws(std::function<void()> call) {
  // Returns true only when the call throws std::bad_alloc. It returns false on normal completion,
  // and any other exception passes through.
  return [call = std::move(call)] {
    try {
      call();
    } catch (const std::bad_alloc&) {
      return true;
    }
    return false;
  };
}

class Registries : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tearing down before each test means every registry is created anew and empty on first use.
    TearDownRegistries();
    MaxHost_Reset();
  }
  void TearDown() override {
    TearDownRegistries();
    MaxHost_Reset();
  }

  // A conversion result of a parametric node: a TriObject the caller owns.
  static TriObject* ConvertedTriObject() {
    // The cube is parametric, so converting its evaluated object yields a new TriObject. That
    // object is counted by MaxHost_LiveConvertedObjects until it is released.
    const unsigned int handle = testsupport::CubeNode("p", MAXHOST_PARAMETRIC);
    INode* node = GetCOREInterface()->GetINodeByHandle(handle);
    Object* object = node->EvalWorldState(0, TRUE).obj;
    return static_cast<TriObject*>(object->ConvertToType(0, Class_ID(TRIOBJ_CLASS_ID, 0)));
  }

  // One block of each kind, allocated in the kind's own form.
  static void FillEveryKind() {
    // Each block is allocated with the form that matches how its registry frees it.
    // IntBlockRegistry gets two blocks, one int and one unsigned int.
    CopyStringToRegistry("text");
    UploadTableRegistry().Add(new char**[2]());
    ResultArrayRegistry().Add(new char**[3]());
    RowArrayRegistry().Add(new char*[7]());
    WMeshManager().Add(nullptr);  // an empty slot stands in for a record
    TriObjectRegistry().Add(ConvertedTriObject());
    HandleArrayRegistry().Add(new int*[1]());
    IntBlockRegistry().Add(new int[1]());
    IntBlockRegistry().Add(new unsigned int[4]());
    CountRegistry().Add(new int(3));
    CopyStringToTextureRegistry("texture");
  }

  // Returns one size per registry, in kRegistries order.
  static std::vector<size_t> Sizes() {
    std::vector<size_t> sizes;
    for (const Named& r : kRegistries) sizes.push_back(r.get().Size());
    return sizes;
  }
};

// Repeated calls to an accessor return the same object, and no two accessors share one.
TEST_F(Registries, EachAccessorKeepsOneInstanceOfItsOwn) {
  std::vector<ReturnedMemoryRegistry*> seen;
  for (const Named& r : kRegistries) {
    ReturnedMemoryRegistry* first = &r.get();
    EXPECT_EQ(&r.get(), first) << r.name;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), first), 0) << r.name;
    seen.push_back(first);
  }
}

TEST_F(Registries, ReleaseAllFreesBlocksSkipsNullSlotsAndTakesNewOnes) {
  // These are statics, so a captureless lambda can record into them.
  static std::vector<void*> freed;
  freed.clear();
  ReturnedMemoryRegistry registry([](void* block) {
    freed.push_back(block);
    delete[] static_cast<int*>(block);
  });
  int* a = new int[2];
  int* b = new int[1];
  registry.Add(a);
  // The null slot counts toward Size() (3 below) but is never passed to the free function.
  registry.Add(nullptr);
  registry.Add(b);
  EXPECT_EQ(registry.Size(), 3u);
  registry.ReleaseAll();
  EXPECT_EQ(freed, (std::vector<void*>{a, b}));  // in the order added
  EXPECT_EQ(registry.Size(), 0u);
  // A second ReleaseAll on the emptied list frees nothing; freed stays at two.
  registry.ReleaseAll();
  EXPECT_EQ(freed.size(), 2u);
  int* c = new int[3];
  // After a release the registry takes new blocks again.
  registry.Add(c);
  EXPECT_EQ(registry.Size(), 1u);
  registry.ReleaseAll();
  EXPECT_EQ(freed.back(), c);
}

TEST_F(Registries, ABlockTheListCannotTakeIsFreedInItsFormAndTheFailureGoesOn) {
  static std::vector<std::pair<char, void*>> freed;
  freed.clear();
  // The registry's own function frees with delete[]; the given one frees with delete. The tag
  // shows which function ran.
  const ReturnedMemoryRegistry::FreeBlock own = [](void* block) {
    freed.push_back({'r', block});
    delete[] static_cast<int*>(block);
  };
  const ReturnedMemoryRegistry::FreeBlock given = [](void* block) {
    freed.push_back({'g', block});
    delete static_cast<int*>(block);
  };
  ReturnedMemoryRegistry registry(own);
  int* a = new int[1]();
  int* b = new int(2);
  // While fail is alive, allocations of kGrowthLimit bytes or more fail.
  testsupport::FailingAllocations fail(kGrowthLimit);
  FillUntilFull(registry);
  const size_t full = registry.Size();
  // The rejected block is freed with the registry's own function, and the bad_alloc still reaches
  // the caller.
  EXPECT_THROW(registry.Add(a), std::bad_alloc);
  // With a function passed to Add, that function frees the block instead.
  EXPECT_THROW(registry.Add(b, given), std::bad_alloc);
  EXPECT_THROW(registry.Add(nullptr, given), std::bad_alloc);  // nothing to free
  EXPECT_EQ(freed, (std::vector<std::pair<char, void*>>{{'r', a}, {'g', b}}));
  // Failed Adds leave the list's length unchanged.
  EXPECT_EQ(registry.Size(), full);
}

// Every place that hands a block to a registry, with that registry full: the
// call fails and leaves nothing of its own allocated.
TEST_F(Registries, EveryHandOverLeavesNothingWhenTheRegistryIsFull) {
  const unsigned int handle = testsupport::CubeNode("p", MAXHOST_PARAMETRIC);
  INode* node = GetCOREInterface()->GetINodeByHandle(handle);
  const MaxMesh mesh(node);
  ASSERT_TRUE(mesh.loaded);
  // A batch with one empty slot is enough for ProcessTextureTask to hand a record to
  // RowArrayRegistry.
  TextureRecord* slots[1] = {};
  TextureBatch batch{nullptr, "", slots};
  struct Case {
    const char* what;
    Accessor registry;
    std::function<bool()> fails;
  };
  const Case cases[] = {
      {"text copy", StringRegistry, Throws([] { CopyStringToRegistry("text"); })},
      {"texture text copy", TextureStringRegistry,
       Throws([] { CopyStringToTextureRegistry("text"); })},
      {"result table", ResultArrayRegistry, Throws([] { NewWMeshTable(2); })},
      {"row", RowArrayRegistry, Throws([] { NewWMeshRow(3); })},
      {"handle array", HandleArrayRegistry, Throws([] { NodeSetToHandleArray(NodeSet{}); })},
      {"count", CountRegistry, Throws([] { NodeSetToCount(NodeSet{1}); })},
      {"record", WMeshManager, Throws([&] { MakeWMesh(WMeshManager(), mesh); })},
      {"converted object", TriObjectRegistry, Throws([&] { TriObjectFromNode(node); })},
      {"texture record", RowArrayRegistry, Throws([&] { ProcessTextureTask(batch, 0); })},
      {"GetSelectedNodes", IntBlockRegistry, [] { return GetSelectedNodes() == nullptr; }},
      {"ProcessTextures", ResultArrayRegistry,
       [] { return ProcessTextures(nullptr, 0, "") == nullptr; }},
      {"GetWMeshFromHandlesWithUpload", UploadTableRegistry,
       [] { return GetWMeshFromHandlesWithUpload(nullptr, -1, 0, "") == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Once with room first, so that what a call sets up once is not counted.
    EXPECT_FALSE(c.fails());
    // The limit is set only after the warm-up call, so its one-time allocations succeed.
    testsupport::FailingAllocations fail(kGrowthLimit);
    FillUntilFull(c.registry());
    // Snapshots of live blocks and converted objects; a failed call must leave both unchanged.
    const long blocks = testsupport::LiveBlocks();
    const int converted = MaxHost_LiveConvertedObjects();
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(testsupport::LiveBlocks(), blocks);
    EXPECT_EQ(MaxHost_LiveConvertedObjects(), converted);
    EXPECT_EQ(MaxHost_FaultCount(), 0);
    // The filler slots are freed so the next case starts with an empty registry.
    c.registry().ReleaseAll();
  }
}

TEST_F(Registries, CopiesAreRegisteredWithTheirTerminator) {
  struct Case {
    char* (*copy)(const char*);
    Accessor registry;
    const char* text;
  };
  for (const Case& c : {Case{CopyStringToRegistry, StringRegistry, "hello, world"},
                        Case{CopyStringToRegistry, StringRegistry, ""},
                        Case{CopyStringToTextureRegistry, TextureStringRegistry, "tex \xe4\xb8\xad"},
                        Case{CopyStringToTextureRegistry, TextureStringRegistry, ""}}) {
    const size_t before = c.registry().Size();
    char* copy = c.copy(c.text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, c.text);
    // The comparison includes the terminator, so the copy must end where the source does.
    EXPECT_EQ(std::memcmp(copy, c.text, std::strlen(c.text) + 1), 0);
    // Each copy adds exactly one block to its own registry.
    EXPECT_EQ(c.registry().Size(), before + 1);
  }
}

TEST_F(Registries, ReleaseAllMemoryLeavesTheTwoUnloadOnlyKinds) {
  FillEveryKind();
  EXPECT_EQ(MaxHost_LiveConvertedObjects(), 1);
  ReleaseAllMemory();
  const std::vector<size_t> sizes = Sizes();
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string name = kRegistries[i].name;
    // ReleaseAllMemory leaves UploadTableRegistry and TextureStringRegistry alone; each keeps the
    // one block FillEveryKind gave it.
    const bool unloadOnly = name == "UploadTableRegistry" || name == "TextureStringRegistry";
    EXPECT_EQ(sizes[i], unloadOnly ? 1u : 0u) << name;
  }
  // The converted object went back through DeleteMe, not a plain delete.
  EXPECT_EQ(MaxHost_LiveConvertedObjects(), 0);
  EXPECT_EQ(MaxHost_FaultCount(), 0);
  ReleaseAllMemory();  // a second call finds every list empty
  // Index 1 is UploadTableRegistry, still holding its block after the second call.
  EXPECT_EQ(Sizes()[1], 1u);
}

TEST_F(Registries, ReleaseWMeshManagerMemmoryTouchesOnlyTheRecords) {
  FillEveryKind();
  std::vector<size_t> expected = Sizes();
  // Index 4 in kRegistries order; every other size must stay as it was.
  expected[4] = 0;  // WMeshManager
  ReleaseWMeshManagerMemmory();
  EXPECT_EQ(Sizes(), expected);
}

TEST_F(Registries, UnloadTearsDownEveryKindInOrderAndFreesIt) {
  FillEveryKind();
  static std::vector<std::string> order;
  order.clear();
  // The callback receives each registry's name as it is torn down, which records the order.
  TearDownRegistries([](const char* name) { order.push_back(name); });
  EXPECT_EQ(order, (std::vector<std::string>{
                       "TriObjectRegistry", "TextureStringRegistry", "CountRegistry",
                       "IntBlockRegistry", "HandleArrayRegistry", "UploadTableRegistry",
                       "WMeshManager", "StringRegistry", "RowArrayRegistry",
                       "ResultArrayRegistry"}));
  // Teardown also released the converted TriObject.
  EXPECT_EQ(MaxHost_LiveConvertedObjects(), 0);
  // Only created registries are torn down; later calls create them anew, empty.
  order.clear();
  // This is the only registry created since the last teardown, so it is the only one reported.
  CountRegistry();
  TearDownRegistries([](const char* name) { order.push_back(name); });
  EXPECT_EQ(order, std::vector<std::string>{"CountRegistry"});
  // Calling the accessor after teardown creates an empty registry.
  EXPECT_EQ(StringRegistry().Size(), 0u);
}

TEST_F(Registries, ExportBlocksLandInTheirRegistries) {
  // The tracker is a shared instance, so its geometry set is cleared before and after the test.
  ChangeTracker& tracker = ChangeTracker::Instance();
  tracker.ClearGeometryNodes();
  const unsigned int a = testsupport::CubeNode("a"), b = testsupport::CubeNode("b");
  tracker.AddGeometryNode(GetCOREInterface()->GetINodeByHandle(a));
  tracker.AddGeometryNode(GetCOREInterface()->GetINodeByHandle(b));
  for (auto count : {GetGeometryChangedNodesCount, GetMaterialChangedNodesCount,
                     GetControllerChangedNodesCount}) {
    count();
  }
  // Each of the three count exports registers one block in CountRegistry, empty sets included.
  EXPECT_EQ(CountRegistry().Size(), 3u);
  GetGeometryChangedNodes();
  EXPECT_EQ(HandleArrayRegistry().Size(), 1u);
  // The array export adds one handle array, plus one int block for each of the two recorded nodes.
  EXPECT_EQ(IntBlockRegistry().Size(), 2u);  // one int block per node
  GetAllNodes();
  GetSelectedNodes();
  // GetAllNodes and GetSelectedNodes each add one more int block.
  EXPECT_EQ(IntBlockRegistry().Size(), 4u);
  ReleaseAllMemory();
  EXPECT_EQ(CountRegistry().Size() + HandleArrayRegistry().Size() + IntBlockRegistry().Size(),
            0u);
  tracker.ClearGeometryNodes();
}

TEST_F(Registries, RacingFirstCallsGetOneInstance) {
  constexpr int kThreads = 8;
  for (const Named& r : kRegistries) {
    // Teardown comes first, so the accessor's first call is made by the racing threads.
    TearDownRegistries();
    std::atomic<int> ready{0};
    std::vector<ReturnedMemoryRegistry*> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        // Each thread spins until all eight have started, so the first calls overlap.
        while (ready.load() < kThreads) {
        }
        got[t] = &r.get();
      });
    }
    for (auto& thread : threads) thread.join();
    // Every thread got the same instance.
    for (auto* p : got) EXPECT_EQ(p, got[0]) << r.name;
  }
}

TEST_F(Registries, AddsFromManyThreadsAreAllKept) {
  constexpr int kThreads = 8, kPerThread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kPerThread; ++i) {
        CopyStringToRegistry("x");
        IntBlockRegistry().Add(new int[1]());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Every thread's adds are kept: 8 × 2000 = 16000 in each registry.
  EXPECT_EQ(StringRegistry().Size(), size_t{kThreads * kPerThread});
  EXPECT_EQ(IntBlockRegistry().Size(), size_t{kThreads * kPerThread});
  ReleaseAllMemory();
  EXPECT_EQ(StringRegistry().Size(), 0u);
}

TEST_F(Registries, AnAddDuringAReleaseLandsInTheEmptiedList) {
  // These are statics, so the captureless free function can reach them.
  static ReturnedMemoryRegistry* registry = nullptr;
  static std::thread adder;
  static int* late = nullptr;
  static bool addStarted;
  addStarted = false;
  ReturnedMemoryRegistry local([](void* block) {
    // While the first release holds the list, another thread adds a block.
    if (!addStarted) {
      addStarted = true;
      // The add starts from inside the first free, while ReleaseAll is still running.
      adder = std::thread([] { registry->Add(late); });
    }
    delete[] static_cast<int*>(block);
  });
  registry = &local;
  late = new int[1]();
  local.Add(new int[1]());
  local.ReleaseAll();
  adder.join();
  // The late block landed in the emptied list, and the release in progress did not free it.
  EXPECT_EQ(local.Size(), 1u);  // the late block, not freed by the release
  local.ReleaseAll();
  // A second release frees the late block.
  EXPECT_EQ(local.Size(), 0u);
}

}  // namespace
