#pragma once
// Draco encoding of flat, indexed triangle arrays: positions, face normals and
// texture coordinates with one index array each (three entries per triangle),
// plus a one-entry sub-object id attribute.
#include <draco/core/encoder_buffer.h>

#include "draco/triangle_arrays.h"

namespace ostrivel {

// Encodes the mesh into `out` (emptied first) and returns true. Equal values
// and equal corners are merged first, exactly as Draco's own de-duplication
// would merge them. Returns false with `out` empty when Draco cannot encode
// the arrays: a position, normal or texture coordinate that is not finite or
// whose spread overflows (checked before Draco sees them, as it crashes on
// them), an index outside its array, or an encoder failure such as all
// triangles being degenerate, which would leave bytes that do not decode.
bool EncodeTrianglesToDraco(const TriangleArrays& mesh, draco::EncoderBuffer& out);

}  // namespace ostrivel
