#pragma once
// Flat triangle arrays read from one scene node, and their split into one
// unwelded mesh per material group.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "maxsdk.h"

namespace ostrivel {

// Only one mesh at a time reads the scene.
extern std::mutex meshExtractionMutex;

// The node's object evaluated at the current time as a triangle mesh object;
// null when it cannot become one. A conversion made for this call goes to
// TriObjectRegistry, which deletes it at the next release.
TriObject* TriObjectFromNode(INode* node);

// Floats per texture coordinate: u, v in the 2023 build; u, v, w in the 2024 build.
#ifdef OSTRIVEL_MAX_2024
inline constexpr uint64_t kUvFloats = 3;
#else
inline constexpr uint64_t kUvFloats = 2;
#endif

template <class Node>
class NativeMesh {
 public:
  NativeMesh() = default;
  virtual ~NativeMesh() = default;
  // The arrays are owned exclusively: moved, never copied.
  NativeMesh(NativeMesh&&) noexcept = default;
  NativeMesh& operator=(NativeMesh&&) noexcept = default;
  NativeMesh(const NativeMesh&) = delete;
  NativeMesh& operator=(const NativeMesh&) = delete;

  virtual bool GetNativeMesh(Node* node) = 0;

  std::unique_ptr<float[]> vertices;       // 3 per vertex
  std::unique_ptr<float[]> normals;        // 3 per face
  std::unique_ptr<float[]> uvs;            // kUvFloats per texture vertex (max_mesh_steps.cpp)
  std::unique_ptr<int[]> vertexIndices;    // 3 per triangle, into vertices (units of 3)
  std::unique_ptr<int[]> normalIndices;    // 3 per triangle, the face's own index
  std::unique_ptr<int[]> uvIndices;        // 3 per triangle, into uvs (units of kUvFloats)
  std::string timingText;
  std::string materialId = "1";
  uint64_t vertexFloatCount = 0;
  uint64_t normalFloatCount = 0;
  uint64_t uvFloatCount = 0;
  uint64_t indexCount = 0;  // entries in each index array
};

class MaxMesh : public NativeMesh<INode> {
 public:
  // An empty mesh, to be filled in place (sub-mesh lists).
  MaxMesh() = default;
  // Reads the node (not null); `loaded` tells whether it could.
  explicit MaxMesh(INode* node);
  MaxMesh(MaxMesh&&) noexcept = default;
  MaxMesh& operator=(MaxMesh&&) noexcept = default;
  ~MaxMesh() override = default;

  bool GetNativeMesh(INode* node) override;
  // One self-contained, unwelded mesh per material group, groups ascending.
  // For a loaded mesh with isMultiMaterial set; `out` is replaced.
  bool GetSubMeshes(std::vector<MaxMesh>& out) const;

  Box3 bounds;  // empty until read (the 2023 build only); stays empty in sub-meshes
  bool loaded = false;
  bool isMultiMaterial = false;
  int subMeshCount = 0;
  std::map<int, std::vector<int>> materialFaces;  // group key -> face indices

 private:
  // The build's own steps, in max_mesh_steps.cpp of each build.
  void GetSubMeshesIndices(const Face* faces, int faceCount, Mtl* multiMaterial);
  void GetUVs(const UVVert* textureVertices, int count);
};

// The parts of a mesh that become records: its sub-meshes when it is
// multi-material, else the mesh itself.
struct MeshParts {
  std::vector<MaxMesh> subMeshes;
  std::vector<const MaxMesh*> parts;
};
MeshParts SplitIntoParts(const MaxMesh& mesh);

// Faces whose material id has no slot fall into this group.
inline constexpr int kUnnamedMaterialGroup = 1024;

}  // namespace ostrivel
