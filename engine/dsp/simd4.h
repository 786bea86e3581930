#pragma once
// Four-float vectors for the signal-processing inner loops (SSE on x86-64, NEON on ARM).
#include <cstdint>
#include <cstring>

namespace zel::simd {

typedef float v4 __attribute__((vector_size(16)));
typedef int i4 __attribute__((vector_size(16)));

inline v4 load(const float* p) {
  v4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(float* p, v4 v) { std::memcpy(p, &v, sizeof v); }
inline v4 splat(float x) { return v4{x, x, x, x}; }
inline v4 max(v4 a, v4 b) { return a > b ? a : b; }
// A comparison's lanes (-1 where it holds, 0 where not) as four ints.
inline void storeMask(int32_t* p, i4 m) { std::memcpy(p, &m, sizeof m); }
// v where the mask's lane is set (all ones), 0 where it is clear.
inline v4 masked(v4 v, i4 mask) { return reinterpret_cast<v4>(reinterpret_cast<i4>(v) & mask); }
// Lanes of a (0..3) and b (4..7) picked by index.
template <int I, int J, int K, int L>
inline v4 shuffle(v4 a, v4 b) {
#if defined(__clang__)
  return __builtin_shufflevector(a, b, I, J, K, L);
#else
  return __builtin_shuffle(a, b, i4{I, J, K, L});
#endif
}
// Lanes in reverse order: for walking a spectrum's mirrored half.
inline v4 reversed(v4 v) {
#if defined(__clang__)
  return __builtin_shufflevector(v, v, 3, 2, 1, 0);
#else
  return __builtin_shuffle(v, i4{3, 2, 1, 0});
#endif
}

}  // namespace zel::simd
