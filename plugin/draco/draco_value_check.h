#pragma once
// Whether Draco's quantisation can take an attribute's float values.
#include <cstdint>

namespace ostrivel {

// True when every value is finite and, per component, the spread between the
// smallest and largest value is finite too: Draco quantises over that spread
// and crashes on anything else.
bool DracoCanQuantize(const float* values, uint64_t floatCount, int components);

}  // namespace ostrivel
