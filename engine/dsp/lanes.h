#pragma once
// Vectors of W floats, and of W 32-bit integers for their masks, for code written once for
// 4-wide and 8-wide vectors.
#include <cstdint>

namespace zel {

template <int W>
struct Lanes;
template <>
struct Lanes<4> {
  typedef float Floats __attribute__((vector_size(16)));
  typedef int32_t Ints __attribute__((vector_size(16)));
};
template <>
struct Lanes<8> {
  typedef float Floats __attribute__((vector_size(32)));
  typedef int32_t Ints __attribute__((vector_size(32)));
};

}  // namespace zel
