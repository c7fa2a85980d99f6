#pragma once
// The mesh debug file of the 2024 build (OSTRIVEL_MESH_DEBUG_FILE).
#include <string>

namespace ostrivel {

// Appends the line and a CR LF to the file, opening and closing it for this
// line alone; a file that cannot be opened or written is skipped silently.
void AppendMeshDebugLine(std::string line);

}  // namespace ostrivel
