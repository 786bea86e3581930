#pragma once
// The program's rounding, as its forms toolkit rounds: to the nearest integer with halves to the
// even neighbour (12.5 -> 12, 13.5 -> 14), and Int as the floor (-2.5 -> -3). Every form that
// turns a pixel, a level or a percent into a whole number goes through these.
#include <cmath>
#include <cstdint>
#include <limits>

namespace zel::app {

inline int32_t roundHalfEven(double v) {
  if (!std::isfinite(v)) return 0;
  double r = std::floor(v);
  const double diff = v - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

inline int32_t floorInt(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::floor(v);
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

}  // namespace zel::app
