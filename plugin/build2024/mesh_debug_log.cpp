#include "build2024/mesh_debug_log.h"

#include <fstream>

#include "settings.h"

namespace ostrivel {

// Binary mode with an explicit CR LF: the file keeps Windows line ends, as
// the object-storage failure file does.
void AppendMeshDebugLine(std::string line) {
  std::ofstream file(Settings::Get().meshDebugFile, std::ios::app | std::ios::binary);
  if (!file) return;
  line += "\r\n";
  file.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace ostrivel
