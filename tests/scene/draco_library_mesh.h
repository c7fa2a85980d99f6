#pragma once
// The reference for the encoder's direct de-duplication: one Draco point per
// corner, merged by the library's own DeduplicateAttributeValues and
// DeduplicatePointIds.
#include <draco/core/encoder_buffer.h>
#include <draco/mesh/mesh.h>

#include <memory>

#include "draco/draco_mesh_encoder.h"

namespace scenetest {

std::unique_ptr<draco::Mesh> LibraryDeduplicatedMesh(const ostrivel::TriangleArrays& source);
// The whole encoding through that mesh, with the encoder's checks.
bool EncodeByLibrary(const ostrivel::TriangleArrays& source, draco::EncoderBuffer& out);

}  // namespace scenetest
