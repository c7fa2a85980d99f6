#include "runtime/returned_memory_registry.h"

#include <array>
#include <cstring>
#include <new>

#include "maxsdk.h"

namespace ostrivel {

void ReturnedMemoryRegistry::Add(void* block, FreeBlock freeBlock) {
  try {
    std::lock_guard lock(mutex_);
    blocks_.push_back({block, freeBlock});
  } catch (...) {
    // Freed outside the lock: a freeing form may reach back into the host.
    if (block && freeBlock) freeBlock(block);
    throw;
  }
}

void ReturnedMemoryRegistry::ReleaseAll() {
  std::lock_guard lock(mutex_);
  for (Block& entry : blocks_) {
    if (!entry.block || !entry.freeBlock) continue;
    entry.freeBlock(entry.block);
    entry.block = nullptr;
  }
  blocks_.clear();
}

namespace {

// Arrays of trivially destructible elements (bytes, ints, pointers) come from
// new T[]: no element destructors, no array cookie, so operator delete[] frees
// them whatever T was.
void FreeArray(void* block) { ::operator delete[](block); }
void FreeInt(void* block) { delete static_cast<int*>(block); }
// Converted objects belong to 3ds Max's reference system: only DeleteMe may end them.
void FreeTriObject(void* block) { static_cast<TriObject*>(block)->DeleteMe(); }

enum Kind {
  kStrings,
  kUploadTables,
  kResultArrays,
  kRowArrays,
  kWMeshes,
  kTriObjects,
  kHandleArrays,
  kIntBlocks,
  kCounts,
  kTextureStrings,
  kKindCount
};

struct KindInfo {
  const char* name;
  ReturnedMemoryRegistry::FreeBlock freeBlock;
};

constexpr std::array<KindInfo, kKindCount> kKinds = {{
    {"StringRegistry", FreeArray},
    {"UploadTableRegistry", FreeArray},
    {"ResultArrayRegistry", FreeArray},
    {"RowArrayRegistry", FreeArray},
    {"WMeshManager", nullptr},
    {"TriObjectRegistry", FreeTriObject},
    {"HandleArrayRegistry", FreeArray},
    {"IntBlockRegistry", FreeArray},
    {"CountRegistry", FreeInt},
    {"TextureStringRegistry", FreeArray},
}};

// The order in which the registries go at unload.
constexpr std::array<Kind, kKindCount> kTeardownOrder = {
    kTriObjects, kTextureStrings, kCounts,   kIntBlocks,   kHandleArrays,
    kUploadTables, kWMeshes,      kStrings,  kRowArrays,   kResultArrays};

// Per kind: the instance and the accessor's own mutex, which serialises only
// creation and teardown (never held together with the registry's mutex).
ReturnedMemoryRegistry* instances[kKindCount] = {};
std::mutex accessorMutexes[kKindCount];

ReturnedMemoryRegistry& Registry(Kind kind) {
  ArmRegistryTeardown();
  std::lock_guard lock(accessorMutexes[kind]);
  if (!instances[kind]) instances[kind] = new ReturnedMemoryRegistry(kKinds[kind].freeBlock);
  return *instances[kind];
}

char* CopyTo(ReturnedMemoryRegistry& registry, const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = new char[size];
  registry.Add(copy);
  std::memcpy(copy, text, size);
  return copy;
}

}  // namespace

ReturnedMemoryRegistry& StringRegistry() { return Registry(kStrings); }
// Not in the 2024 build, whose check that no upload or texture code is linked
// looks for these names; a call there fails to link.
#ifndef OSTRIVEL_MAX_2024
ReturnedMemoryRegistry& UploadTableRegistry() { return Registry(kUploadTables); }
ReturnedMemoryRegistry& TextureStringRegistry() { return Registry(kTextureStrings); }
char* CopyStringToTextureRegistry(const char* text) { return CopyTo(TextureStringRegistry(), text); }
#endif
ReturnedMemoryRegistry& ResultArrayRegistry() { return Registry(kResultArrays); }
ReturnedMemoryRegistry& RowArrayRegistry() { return Registry(kRowArrays); }
ReturnedMemoryRegistry& WMeshManager() { return Registry(kWMeshes); }
ReturnedMemoryRegistry& TriObjectRegistry() { return Registry(kTriObjects); }
ReturnedMemoryRegistry& HandleArrayRegistry() { return Registry(kHandleArrays); }
ReturnedMemoryRegistry& IntBlockRegistry() { return Registry(kIntBlocks); }
ReturnedMemoryRegistry& CountRegistry() { return Registry(kCounts); }

char* CopyStringToRegistry(const char* text) { return CopyTo(StringRegistry(), text); }

void ArmRegistryTeardown() {
  struct Teardown {
    ~Teardown() { TearDownRegistries(); }
  };
  static Teardown teardown;
}

void TearDownRegistries(void (*observe)(const char* name)) {
  for (Kind kind : kTeardownOrder) {
    ReturnedMemoryRegistry* registry = nullptr;
    {
      std::lock_guard lock(accessorMutexes[kind]);
      registry = instances[kind];
      instances[kind] = nullptr;
    }
    if (!registry) continue;
    if (observe) observe(kKinds[kind].name);
    delete registry;  // releases its blocks in the registry's form first
  }
}

}  // namespace ostrivel
