/*
 * Reads one scene node, evaluated at the current time as a triangle mesh, into flat owned arrays,
 * writing how long each step took into timingText. IndicesInRange refuses a mesh before any array
 * is read through its indices. For a multi-material node, GetNativeMesh also fills materialFaces,
 * which GetSubMeshes later turns into one unwelded mesh per group, so GetNativeMesh must succeed
 * first. SplitIntoParts returns pointers either into its own subMeshes or to the mesh passed in,
 * so the result is valid only while both live.
 */
#include "mesh/max_mesh.h"

#include <chrono>
#include <cstring>
#include <sstream>

#include "runtime/returned_memory_registry.h"
#include "text/timing_text.h"

namespace ostrivel {

// Held for all of GetNativeMesh, except in the 2024 build.
std::mutex meshExtractionMutex;

namespace {

using Clock = std::chrono::steady_clock;

// The memcpy of vertices and of texture faces below depends on these layouts.
static_assert(sizeof(Point3) == 3 * sizeof(float), "Point3 is three packed floats");
static_assert(sizeof(TVFace) == 3 * sizeof(int), "TVFace is three packed indices");

// Every index of the mesh lies within its array; a mesh that has texture
// vertices also has one texture face per face.
bool IndicesInRange(const Mesh& mesh) {
  // A mesh with no faces passes this loop; any vertex index at or above numVerts fails it.
  const auto vertexCount = static_cast<DWORD>(mesh.numVerts);
  for (int f = 0; f < mesh.numFaces; ++f) {
    for (DWORD v : mesh.faces[f].v) {
      if (v >= vertexCount) return false;
    }
  }
  // Without texture vertices tvFace is never read; GetNativeMesh then leaves all uv indices at 0.
  if (mesh.numTVerts <= 0) return true;
  if (!mesh.tvFace) return false;
  const auto textureCount = static_cast<DWORD>(mesh.numTVerts);
  for (int f = 0; f < mesh.numFaces; ++f) {
    for (DWORD t : mesh.tvFace[f].t) {
      if (t >= textureCount) return false;
    }
  }
  return true;
}

}  // namespace

TriObject* TriObjectFromNode(INode* node) {
  const TimeValue time = GetCOREInterface()->GetTime();
  Object* object = node->EvalWorldState(time, TRUE).obj;
  const Class_ID triangleMesh(TRIOBJ_CLASS_ID, 0);
  if (!object || !object->CanConvertToType(triangleMesh)) return nullptr;
  Object* converted = object->ConvertToType(time, triangleMesh);
  // Only a new object goes to the registry; the node's own object is never added.
  if (converted && converted != object) TriObjectRegistry().Add(converted);
  return static_cast<TriObject*>(converted);
}

MaxMesh::MaxMesh(INode* node) { loaded = GetNativeMesh(node); }

bool MaxMesh::GetNativeMesh(INode* node) {
#ifndef OSTRIVEL_MAX_2024  // the 2024 build extracts on the caller's thread only
  std::lock_guard<std::mutex> lock(meshExtractionMutex);
#endif
  // t0 comes before the conversion, so the first timing line and the total include it.
  const Clock::time_point t0 = Clock::now();
  TriObject* triObject = TriObjectFromNode(node);
  if (!triObject) return false;

  Mesh mesh(triObject->GetMesh());
  // Never read past an array, building normals included: such a mesh is
  // refused as not loaded.
  if (!IndicesInRange(mesh)) return false;
  // Builds the face normals that getFaceNormalPtr reads below.
  mesh.checkNormals(TRUE);
  if (mesh.numVerts <= 0 || mesh.numFaces <= 0) return false;

  const auto faceCount = static_cast<uint64_t>(mesh.numFaces);
  std::ostringstream timing;
  Clock::time_point last = t0;
  // Each call times from the previous mark and moves the mark to now.
  auto line = [&](const char* label) {
    const Clock::time_point now = Clock::now();
    WriteTimingLine(timing, label, ElapsedSeconds(last, now));
    last = now;
  };
  line("\nTime to GetMesh and checkNormals:   ");

  // Cleared first, so a mesh read again loses an earlier multi-material flag.
  isMultiMaterial = false;
  Mtl* material = node->GetMtl();
  if (material && dynamic_cast<MultiMtl*>(material)) {
    isMultiMaterial = true;
    GetSubMeshesIndices(mesh.faces, mesh.numFaces, material);
  }
  line("Time to Get SubMeshes Indices:   ");

  // Four vertices give 12 floats, copied as one block since Point3 is packed.
  vertexFloatCount = 3 * static_cast<uint64_t>(mesh.numVerts);
  vertices = std::make_unique<float[]>(vertexFloatCount);
  std::memcpy(vertices.get(), mesh.verts, vertexFloatCount * sizeof(float));
  line("Time to GetVertices:   ");

  GetUVs(mesh.tVerts, mesh.numTVerts);
  line("Time to GetUVs:   ");

  // One normal per face, not per vertex: 2 faces give 6 floats.
  normalFloatCount = 3 * faceCount;
  normals = std::make_unique<float[]>(normalFloatCount);
  std::memcpy(normals.get(), mesh.getFaceNormalPtr(0), normalFloatCount * sizeof(float));
  line("Time to GetNormals:   ");

  indexCount = 3 * faceCount;
  vertexIndices = std::make_unique<int[]>(indexCount);
  for (uint64_t f = 0; f < faceCount; ++f) {
    for (int c = 0; c < 3; ++c) vertexIndices[3 * f + c] = static_cast<int>(mesh.faces[f].v[c]);
  }
  line("Time to GetVerticesIndices:   ");

  // With texture vertices, tvFace is copied as three packed indices per face.
  uvIndices = std::make_unique<int[]>(indexCount);  // zeros: every corner uses the one entry
  if (mesh.numTVerts > 0) std::memcpy(uvIndices.get(), mesh.tvFace, indexCount * sizeof(int));
  line("Time to GetUVsIndices:   ");

  // Every corner of face 5 gets normal index 5.
  normalIndices = std::make_unique<int[]>(indexCount);
  for (uint64_t f = 0; f < faceCount; ++f) {
    for (int c = 0; c < 3; ++c) normalIndices[3 * f + c] = static_cast<int>(f);
  }
  line("Time to GetNormalsIndices:   ");

  WriteTimingLine(timing, "Time to GetNativeMesh:   ", ElapsedSeconds(t0, last));
  timingText = timing.str();
#ifndef OSTRIVEL_MAX_2024  // only the 2023 build's records carry bounds
  bounds = mesh.getBoundingBox(nullptr);
#endif
  return true;
}

bool MaxMesh::GetSubMeshes(std::vector<MaxMesh>& out) const {
  out.clear();
  // Sized to subMeshCount; extra groups are skipped, and missing ones stay empty meshes.
  out.resize(static_cast<size_t>(subMeshCount));
  size_t k = 0;
  for (const auto& [key, faceList] : materialFaces) {
    if (k >= out.size()) break;
    MaxMesh& part = out[k++];
    const Clock::time_point start = Clock::now();
    const uint64_t faces = faceList.size();
    part.indexCount = 3 * faces;
    // Nine floats per face: three corners, three floats each.
    part.vertices = std::make_unique<float[]>(9 * faces);
    part.normals = std::make_unique<float[]>(9 * faces);
    part.uvs = std::make_unique<float[]>(3 * kUvFloats * faces);
    part.vertexIndices = std::make_unique<int[]>(part.indexCount);
    part.normalIndices = std::make_unique<int[]>(part.indexCount);
    part.uvIndices = std::make_unique<int[]>(part.indexCount);
    // With fewer than two groups the id is "1", whatever the key.
    part.materialId = subMeshCount < 2 ? "1" : std::to_string(key);

    int n = 0;
    for (int face : faceList) {
      for (int c = 0; c < 3; ++c, ++n) {
        // p is the corner's slot in the source index arrays.
        const uint64_t p = 3 * static_cast<uint64_t>(face) + c;
        const float* vertex = &vertices[3 * static_cast<uint64_t>(vertexIndices[p])];
        const float* normal = &normals[3 * static_cast<uint64_t>(normalIndices[p])];
        const float* uv = &uvs[kUvFloats * static_cast<uint64_t>(uvIndices[p])];
        std::memcpy(&part.vertices[part.vertexFloatCount], vertex, 3 * sizeof(float));
        std::memcpy(&part.normals[part.normalFloatCount], normal, 3 * sizeof(float));
        std::memcpy(&part.uvs[part.uvFloatCount], uv, kUvFloats * sizeof(float));
        part.vertexFloatCount += 3;
        part.normalFloatCount += 3;
        part.uvFloatCount += kUvFloats;
        // Corners are never shared: a group of 2 faces gets indices 0 to 5 and 18 vertex floats.
        part.vertexIndices[n] = n;
      }
    }
    // Normals and uvs use the same identity indices, since each corner has its own copy.
    std::memcpy(part.normalIndices.get(), part.vertexIndices.get(), part.indexCount * sizeof(int));
    std::memcpy(part.uvIndices.get(), part.vertexIndices.get(), part.indexCount * sizeof(int));

    std::ostringstream timing;
    WriteTimingLine(timing, "Time to Get SubMesh:   ", ElapsedSeconds(start, Clock::now()));
    part.timingText = timing.str();
  }
  return true;
}

MeshParts SplitIntoParts(const MaxMesh& mesh) {
  MeshParts split;
  if (mesh.isMultiMaterial) {
    mesh.GetSubMeshes(split.subMeshes);
    // The pointers stay valid when split is returned by move, but not after subMeshes changes
    // size.
    for (const MaxMesh& part : split.subMeshes) split.parts.push_back(&part);
  } else {
    split.parts.push_back(&mesh);
  }
  return split;
}

}  // namespace ostrivel
