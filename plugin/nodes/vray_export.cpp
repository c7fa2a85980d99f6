/*
 * Builds the MAXScript text that has V-Ray export the selection's materials by filling the
 * caller's path into one fixed template; the export entry point builds that text and drops it.
 */
#include "nodes/vray_export.h"

#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"

namespace ostrivel {

// The template has exactly one %s, so printf uses exactly one argument; the else branch shows a
// message box and exports nothing.
const wchar_t* const kVRayExportFormat =
    L"if classof renderers.current == Vray then\n"
    L"(\n"
    L"    vrayExportVRScene \"%s\""
    L"         separateFiles:True"
    L"         exportView:False"
    L"         exportLights:False"
    L"         exportGeometry:False"
    L"         exportNodes:False"
    L"         exportMaterials:True"
    L"         exportTextures:True"
    L"         exportBitmaps:True"
    L"         exportSelectionOnly:True"
    L"         exportSettings:False"
    L"         prefix:\"ostrivel_\""
    L"         stripPaths:False\n"
    L")\n"
    L"else\n"
    L"(\n"
    L"    messageBox \"请正确安装或设置VRay渲染器!\"\n"
    L")";

WStr VRayExportScript(const wchar_t* path) {
  WStr script;
  // A null path becomes the empty string, so the script gets an empty quoted path instead of
  // printf being handed a null for %s.
  script.printf(kVRayExportFormat, path ? path : L"");
  return script;
}

}  // namespace ostrivel

// The text is built and dropped; nothing here runs it.
OSTRIVEL_EXPORT void ExportVRayMaterials(const wchar_t* path) {
  ostrivel::GuardedExport([path] { const WStr script = ostrivel::VRayExportScript(path); });
}
