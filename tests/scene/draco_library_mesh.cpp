/*
 * Builds a Draco mesh with one point per triangle corner. Each point maps to the source's own
 * position, normal and texture indices and to one shared sub-object value, and the library then
 * merges equal attribute values and identical points. EncodeByLibrary clears the buffer and
 * encodes that mesh only when DracoCanQuantizeValues accepts the source.
 */
#include "draco_library_mesh.h"

#include "draco/draco_mesh_attributes.h"

using namespace ostrivel;

namespace scenetest {

std::unique_ptr<draco::Mesh> LibraryDeduplicatedMesh(const TriangleArrays& source) {
  // Indices past the last multiple of three are dropped: an indexCount of 7 gives 2 triangles and
  // 6 corners.
  const uint64_t triangles = source.indexCount / 3;
  const uint64_t corners = 3 * triangles;
  auto mesh = std::make_unique<draco::Mesh>();
  mesh->SetNumFaces(triangles);
  mesh->set_num_points(static_cast<draco::PointIndex::ValueType>(corners));
  const MeshAttributeIds ids = AddMeshAttributes(*mesh, source);
  draco::PointAttribute* positions = mesh->attribute(ids.positions);
  draco::PointAttribute* normals = mesh->attribute(ids.normals);
  draco::PointAttribute* uvs = mesh->attribute(ids.uvs);
  draco::PointAttribute* subObject = mesh->attribute(ids.subObject);
  for (uint64_t i = 0; i < corners; ++i) {
    const draco::PointIndex point(static_cast<uint32_t>(i));
    positions->SetPointMapEntry(point, draco::AttributeValueIndex(source.vertexIndices[i]));
    uvs->SetPointMapEntry(point, draco::AttributeValueIndex(source.uvIndices[i]));
    normals->SetPointMapEntry(point, draco::AttributeValueIndex(source.normalIndices[i]));
    // Every corner shares sub-object value 0, so this attribute alone never keeps two corners
    // apart during DeduplicatePointIds.
    subObject->SetPointMapEntry(point, draco::AttributeValueIndex(0));
  }
  for (uint64_t i = 0; i < triangles; ++i) {
    const uint32_t first = static_cast<uint32_t>(3 * i);
    mesh->SetFace(
        draco::FaceIndex(static_cast<uint32_t>(i)),
        {draco::PointIndex(first), draco::PointIndex(first + 1), draco::PointIndex(first + 2)});
  }
  // Values are merged first, so corners with different indices but equal values end up with equal
  // value indices, and DeduplicatePointIds can then merge those points.
  mesh->DeduplicateAttributeValues();
  mesh->DeduplicatePointIds();
  return mesh;
}

bool EncodeByLibrary(const TriangleArrays& source, draco::EncoderBuffer& out) {
  out.Clear();
  // The && short-circuits, so a source that cannot be quantized leaves out empty and builds no
  // mesh.
  return DracoCanQuantizeValues(source) && EncodeDracoMesh(*LibraryDeduplicatedMesh(source), out);
}

}  // namespace scenetest
