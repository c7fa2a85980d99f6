#pragma once
// The Draco mesh of flat triangle arrays with equal values and equal corners
// already merged: value for value and point for point the mesh that Draco's
// DeduplicateAttributeValues and DeduplicatePointIds leave of one point per
// corner, built without making that mesh first.
#include <draco/mesh/mesh.h>

#include <memory>

#include "draco/triangle_arrays.h"

namespace ostrivel {

// Null when an index lies outside its array, an array is missing, or the mesh
// has more corners or values than Draco's 32-bit indices (and the tables) take.
std::unique_ptr<draco::Mesh> BuildDeduplicatedMesh(const TriangleArrays& source);

}  // namespace ostrivel
