// Two diagnostic exports whose texts lie in static buffers, overwritten by the
// next call of the same export.
#include <cstdio>

#include "maxsdk.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"

namespace ostrivel {
namespace {
// Each text is cut to 255 characters plus its terminator by snprintf.
char dataTestTexts[3][256];
// This is the array handed out. Its three pointers point into dataTestTexts.
char* dataTestResult[3];
char maxSdkTestText[256];
// A non-const array can be returned as char*. It serves both as the empty-selection answer and as
// GuardedExport's fallback.
char noneSelected[] = "None has been selected";
}  // namespace
}  // namespace ostrivel

using ostrivel::dataTestResult;
using ostrivel::dataTestTexts;
using ostrivel::GuardedExport;
using ostrivel::maxSdkTestText;
using ostrivel::noneSelected;

OSTRIVEL_EXPORT char** GetDataTest() {
  return GuardedExport<char**>(nullptr, [] {
    std::snprintf(dataTestTexts[0], sizeof dataTestTexts[0], "the size of the float: %d",
                  static_cast<int>(sizeof(float)));
    std::snprintf(dataTestTexts[1], sizeof dataTestTexts[1], "the size of the point3: %d",
                  static_cast<int>(sizeof(Point3)));
    // These are fixed sample values printed with two decimals, so the text begins "data getted:
    // 0.00, 0.00, 0.00, 0.00, 1.00".
    const float data[9] = {0, 0, 0, 0, 1, 2, 1, 3, 2};
    std::snprintf(dataTestTexts[2], sizeof dataTestTexts[2],
                  "data getted: %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f", data[0],
                  data[1], data[2], data[3], data[4], data[5], data[6], data[7], data[8]);
    // The pointers are set again on every call. The texts they point to are overwritten by the
    // next call.
    for (int i = 0; i < 3; ++i) dataTestResult[i] = dataTestTexts[i];
    return dataTestResult;
  });
}

OSTRIVEL_EXPORT char* MaxSDKTest() {
  return GuardedExport<char*>(noneSelected, [] {
    INodeTab selection;
    GetCOREInterface7()->GetSelNodeTab(selection);
    // An empty selection returns the shared text, and maxSdkTestText is left as it was.
    if (selection.Count() < 1) return noneSelected;
    std::snprintf(maxSdkTestText, sizeof maxSdkTestText,
                  "Selected nodes: %d, First node handle: %lu", selection.Count(),
                  static_cast<unsigned long>(selection[0]->GetHandle()));
    return maxSdkTestText;
  });
}
