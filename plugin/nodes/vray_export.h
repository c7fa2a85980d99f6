#pragma once
#include "maxsdk.h"

namespace ostrivel {

// The MAXScript text that has the V-Ray scene exporter write the materials,
// textures and bitmaps of the selection to `path` as separate files named
// "ostrivel_...", or asks for V-Ray when it is not the current renderer.
// `path` goes in as it is: it must be escaped as a MAXScript string literal
// before the text is ever run.
WStr VRayExportScript(const wchar_t* path);

// The format behind it, with the placeholder %s for the path.
extern const wchar_t* const kVRayExportFormat;

}  // namespace ostrivel
