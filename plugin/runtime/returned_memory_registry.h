#pragma once
// Every block the plug-in library hands to the scripting side stays owned by
// the library: it is added to the registry of its kind and freed only when
// that registry is released (ReleaseAllMemory, ReleaseWMeshManagerMemmory) or
// at unload.
#include <cstddef>
#include <mutex>
#include <vector>

namespace ostrivel {

// One list of blocks of one kind, freed in the form that kind was allocated in:
// the registry's own, or the one given where a block of a product type is
// added (the registry knows no product type). Add and ReleaseAll may run on
// any thread; each holds the registry's mutex.
class ReturnedMemoryRegistry {
 public:
  using FreeBlock = void (*)(void* block);

  // A null freeBlock: every block is added with its own.
  explicit ReturnedMemoryRegistry(FreeBlock freeBlock) : freeBlock_(freeBlock) {}
  ReturnedMemoryRegistry(const ReturnedMemoryRegistry&) = delete;
  ReturnedMemoryRegistry& operator=(const ReturnedMemoryRegistry&) = delete;
  ~ReturnedMemoryRegistry() { ReleaseAll(); }

  // Takes the block over: appends it (null is kept as an empty slot), to be
  // freed in the registry's form or in `freeBlock`. When the list cannot grow
  // the block is freed at once and the exception goes on, so a caller never
  // frees a block it has handed in.
  void Add(void* block) { Add(block, freeBlock_); }
  void Add(void* block, FreeBlock freeBlock);
  // Frees every non-null block in the order added and empties the list.
  void ReleaseAll();
  // Slots in the list (null slots included).
  size_t Size() {
    std::lock_guard lock(mutex_);
    return blocks_.size();
  }

 private:
  std::mutex mutex_;
  struct Block {
    void* block;
    FreeBlock freeBlock;
  };
  std::vector<Block> blocks_;
  FreeBlock freeBlock_;
};

// The ten registries; each is created on its accessor's first call and lives
// until the library is unloaded. How each kind is allocated:
//   StringRegistry         new char[]: texts of CopyStringToRegistry, WMesh table headers
//   UploadTableRegistry    new T*[]: top arrays of the upload export (unload only)
//   ResultArrayRegistry    new T*[]: row-pointer arrays of result tables, texture record arrays
//   RowArrayRegistry       new char*[]: header rows, WMesh rows, texture records
//   WMeshManager           new WMesh: records, added with DestroyWMesh (mesh/wmesh.h)
//   TriObjectRegistry      TriObject* from ConvertToType: released with DeleteMe
//   HandleArrayRegistry    new int*[]: changed-node arrays
//   IntBlockRegistry       new int[] / new unsigned[]: one-int blocks, handle lists
//   CountRegistry          new int: the count exports' ints
//   TextureStringRegistry  new char[]: texture record strings (unload only)
// UploadTableRegistry and TextureStringRegistry (and CopyStringToTextureRegistry)
// are defined in the 2023 build only: the 2024 build has no upload or texture
// exports and links none of their code.
ReturnedMemoryRegistry& StringRegistry();
ReturnedMemoryRegistry& UploadTableRegistry();
ReturnedMemoryRegistry& TextureStringRegistry();
ReturnedMemoryRegistry& ResultArrayRegistry();
ReturnedMemoryRegistry& RowArrayRegistry();
ReturnedMemoryRegistry& WMeshManager();
ReturnedMemoryRegistry& TriObjectRegistry();
ReturnedMemoryRegistry& HandleArrayRegistry();
ReturnedMemoryRegistry& IntBlockRegistry();
ReturnedMemoryRegistry& CountRegistry();

// A copy of `text` (not null) in StringRegistry / TextureStringRegistry.
char* CopyStringToRegistry(const char* text);
char* CopyStringToTextureRegistry(const char* text);

// Makes the registries outlive whatever is created after this call: the
// library's entry point calls it first, so that its later statics (tracker,
// callback) are torn down before the registries.
void ArmRegistryTeardown();

// Releases and destroys every created registry, in unload order, and lets
// later accessor calls create them anew. `observe`, when given, is called with
// each registry's name just before it goes (tests watch the order).
void TearDownRegistries(void (*observe)(const char* name) = nullptr);

}  // namespace ostrivel
