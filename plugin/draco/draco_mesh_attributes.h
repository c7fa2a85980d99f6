#pragma once
// What the direct de-duplication and the library's own share: the mesh's four
// attributes, added in their fixed order, and the encoder settings.
#include <draco/core/encoder_buffer.h>
#include <draco/mesh/mesh.h>

#include "draco/triangle_arrays.h"

namespace ostrivel {

struct MeshAttributeIds {
  int positions = -1;
  int normals = -1;
  int uvs = -1;
  int subObject = -1;
};

// Adds positions, normals and texture coordinates (each array copied whole,
// floats / components values) and the one-value sub-object id attribute with
// its metadata, all with explicit mappings for the mesh's points: set the
// point count first. The index arrays of `values` are not read.
MeshAttributeIds AddMeshAttributes(draco::Mesh& mesh, const TriangleArrays& values);

// False when a position, normal or texture coordinate is one Draco cannot
// quantise (it crashes on them): no mesh may be encoded then.
bool DracoCanQuantizeValues(const TriangleArrays& source);

// Appends the encoding of `mesh` with the fixed quantisation and speeds; false,
// with `out` emptied, when the encoder fails or writes nothing.
bool EncodeDracoMesh(const draco::Mesh& mesh, draco::EncoderBuffer& out);

}  // namespace ostrivel
