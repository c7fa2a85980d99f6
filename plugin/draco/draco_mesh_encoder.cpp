/*
 * Checks the values, builds the merged mesh, then encodes it; a failure at any step returns false
 * and leaves the buffer empty.
 */
#include "draco/draco_mesh_encoder.h"

#include <draco/mesh/mesh.h>

#include <memory>

#include "draco/deduplicated_draco_mesh.h"
#include "draco/draco_mesh_attributes.h"

namespace ostrivel {

bool EncodeTrianglesToDraco(const TriangleArrays& source, draco::EncoderBuffer& out) {
  out.Clear();
  if (!DracoCanQuantizeValues(source)) return false;
  const std::unique_ptr<draco::Mesh> mesh = BuildDeduplicatedMesh(source);
  return mesh && EncodeDracoMesh(*mesh, out);
}

}  // namespace ostrivel
