// The value test that keeps non-finite or overflowing attributes away from Draco.
#include "draco/draco_value_check.h"

#include <cmath>
#include <limits>

namespace ostrivel {

bool DracoCanQuantize(const float* values, uint64_t floatCount, int components) {
  constexpr int kMaxComponents = 4;
  // Component counts outside 1 to 4 are refused, because the per-component bounds are kept in
  // four-slot arrays.
  if (components < 1 || components > kMaxComponents) return false;
  // An empty array passes, even when its pointer is null.
  if (floatCount == 0) return true;
  if (!values) return false;
  float low[kMaxComponents], high[kMaxComponents];
  for (int c = 0; c < components; ++c) {
    low[c] = std::numeric_limits<float>::infinity();
    high[c] = -std::numeric_limits<float>::infinity();
  }
  // c cycles through the components, so texture floats alternate u, v, u, v into slots 0 and 1.
  int c = 0;
  for (uint64_t i = 0; i < floatCount; ++i) {
    const float v = values[i];
    if (!std::isfinite(v)) return false;
    if (v < low[c]) low[c] = v;
    if (v > high[c]) high[c] = v;
    if (++c == components) c = 0;
  }
  for (c = 0; c < components; ++c) {
    // low <= high skips a component that got no values: 2 floats with 3 components leave slot 2 at
    // +inf and -inf. Finite bounds such as -3e38 and 3e38 give a spread that overflows and fails.
    if (low[c] <= high[c] && !std::isfinite(high[c] - low[c])) return false;
  }
  return true;
}

}  // namespace ostrivel
