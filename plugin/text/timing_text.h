#pragma once
// Timing lines of the mesh texts: elapsed steady-clock time cut to whole
// milliseconds, shown in seconds with 6 decimals.
#include <chrono>
#include <iomanip>
#include <ostream>
#include <string_view>

namespace ostrivel {

inline float ElapsedSeconds(std::chrono::steady_clock::time_point from,
                            std::chrono::steady_clock::time_point to) {
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  return static_cast<float>(static_cast<double>(nanoseconds / 1000000) / 1000.0);
}

// label, seconds, " s.\n"
inline void WriteTimingLine(std::ostream& out, std::string_view label, float seconds) {
  out << label << std::fixed << std::setprecision(6) << seconds << " s.\n";
}

}  // namespace ostrivel
