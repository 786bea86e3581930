#pragma once
// The program's number rules, one set for every form: whole numbers are rounded with halves to
// the even neighbour, Int takes the next lower whole number, integer division truncates towards
// zero and a remainder has the sign of the dividend. Positions and levels that are stored or
// compared depend on exactly these rules, so no form uses std::round or plain casts for them.
#include <cmath>
#include <cstdint>
#include <limits>

namespace zel::app::vb {

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); clamped to int32.
inline int32_t Round(double v) {
  if (std::isnan(v)) return 0;
  double r = std::floor(v);
  const double diff = v - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// The next lower whole number (-0.5 -> -1); clamped to int32.
inline int32_t Int(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::floor(v);
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// Integer division towards zero; 0 for a zero divisor.
inline int32_t IDiv(int32_t a, int32_t b) { return b == 0 ? 0 : a / b; }

// Remainder with the sign of the dividend (-7 Mod 6 = -1); 0 for a zero divisor.
inline int32_t Mod(int32_t a, int32_t b) { return b == 0 ? 0 : a % b; }

}  // namespace zel::app::vb
