#include "engine/dsp/fft.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace zel {

namespace {

constexpr int32_t kLog2 = 10;

struct FftTables {
  uint16_t rev[kFftSize];  // bit-reversed index of every index
  // The pairs (i, rev(i)) with i < rev(i): swapping them is the whole reversal in place.
  uint16_t swaps[kFftSize];
  int32_t swapCount = 0;
  // Stage twiddles, contiguous per half-size h: entry h + k = e^(-i pi k / h), k < h.
  alignas(16) float cosT[kFftSize];
  alignas(16) float sinT[kFftSize];

  FftTables() {
    for (int32_t i = 0; i < kFftSize; ++i) {
      int32_t r = 0;
      for (int32_t b = 0; b < kLog2; ++b)
        if (i & (1 << b)) r |= 1 << (kLog2 - 1 - b);
      rev[i] = static_cast<uint16_t>(r);
      if (i < r) {
        swaps[2 * swapCount] = static_cast<uint16_t>(i);
        swaps[2 * swapCount + 1] = static_cast<uint16_t>(r);
        ++swapCount;
      }
    }
    cosT[0] = 1.0f;
    sinT[0] = 0.0f;
    for (int32_t h = 1; h < kFftSize; h <<= 1) {
      for (int32_t k = 0; k < h; ++k) {
        // Computed directly in double (no recurrence), so every factor is correctly rounded.
        const double a = M_PI * k / h;
        cosT[h + k] = static_cast<float>(std::cos(a));
        sinT[h + k] = static_cast<float>(-std::sin(a));
      }
    }
  }
};

const FftTables g_tables;

typedef float v4 __attribute__((vector_size(16)));

inline v4 load4(const float* p) {
  v4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, v4 v) { std::memcpy(p, &v, sizeof v); }

// Bit-reversed input already in re/im: the first two stages together (trivial factors).
template <int Dir>
void stages(float* __restrict re, float* __restrict im) {
  for (int32_t i = 0; i < kFftSize; i += 4) {
    const float r0 = re[i] + re[i + 1], i0 = im[i] + im[i + 1];
    const float r1 = re[i] - re[i + 1], i1 = im[i] - im[i + 1];
    const float r2 = re[i + 2] + re[i + 3], i2 = im[i + 2] + im[i + 3];
    const float r3 = re[i + 2] - re[i + 3], i3 = im[i + 2] - im[i + 3];
    // (r3 + i i3) times -i (forward) or +i (inverse)
    const float tr = Dir < 0 ? i3 : -i3;
    const float ti = Dir < 0 ? -r3 : r3;
    re[i] = r0 + r2;
    im[i] = i0 + i2;
    re[i + 2] = r0 - r2;
    im[i + 2] = i0 - i2;
    re[i + 1] = r1 + tr;
    im[i + 1] = i1 + ti;
    re[i + 3] = r1 - tr;
    im[i + 3] = i1 - ti;
  }
  // Then two radix-2 stages at a time (spans h and 2h), four butterflies per vector: half the
  // passes over the data. The second stage's upper factor is the lower one times -i (or +i).
  for (int32_t h = 4; h < kFftSize; h <<= 2) {
    const float* c1 = g_tables.cosT + h;
    const float* s1 = g_tables.sinT + h;
    const float* c2 = g_tables.cosT + 2 * h;
    const float* s2 = g_tables.sinT + 2 * h;
    for (int32_t i = 0; i < kFftSize; i += 4 * h) {
      float* r0 = re + i;
      float* m0 = im + i;
      for (int32_t k = 0; k < h; k += 4) {
        const v4 w1r = load4(c1 + k), w1i = Dir < 0 ? load4(s1 + k) : -load4(s1 + k);
        const v4 w2r = load4(c2 + k), w2i = Dir < 0 ? load4(s2 + k) : -load4(s2 + k);
        const v4 a0r = load4(r0 + k), a0i = load4(m0 + k);
        const v4 a1r = load4(r0 + k + h), a1i = load4(m0 + k + h);
        const v4 a2r = load4(r0 + k + 2 * h), a2i = load4(m0 + k + 2 * h);
        const v4 a3r = load4(r0 + k + 3 * h), a3i = load4(m0 + k + 3 * h);
        // span h
        const v4 t1r = a1r * w1r - a1i * w1i, t1i = a1r * w1i + a1i * w1r;
        const v4 t3r = a3r * w1r - a3i * w1i, t3i = a3r * w1i + a3i * w1r;
        const v4 b0r = a0r + t1r, b0i = a0i + t1i, b1r = a0r - t1r, b1i = a0i - t1i;
        const v4 b2r = a2r + t3r, b2i = a2i + t3i, b3r = a2r - t3r, b3i = a2i - t3i;
        // span 2h
        const v4 u2r = b2r * w2r - b2i * w2i, u2i = b2r * w2i + b2i * w2r;
        const v4 u3r0 = b3r * w2r - b3i * w2i, u3i0 = b3r * w2i + b3i * w2r;
        // times -i forward, +i inverse
        const v4 u3r = Dir < 0 ? u3i0 : -u3i0;
        const v4 u3i = Dir < 0 ? -u3r0 : u3r0;
        store4(r0 + k, b0r + u2r);
        store4(m0 + k, b0i + u2i);
        store4(r0 + k + 2 * h, b0r - u2r);
        store4(m0 + k + 2 * h, b0i - u2i);
        store4(r0 + k + h, b1r + u3r);
        store4(m0 + k + h, b1i + u3i);
        store4(r0 + k + 3 * h, b1r - u3r);
        store4(m0 + k + 3 * h, b1i - u3i);
      }
    }
  }
}

template <int Dir>
void planar(float* re, float* im) {
  for (int32_t p = 0; p < g_tables.swapCount; ++p) {
    const int32_t a = g_tables.swaps[2 * p], b = g_tables.swaps[2 * p + 1];
    std::swap(re[a], re[b]);
    std::swap(im[a], im[b]);
  }
  stages<Dir>(re, im);
}

}  // namespace

void fftPlanar(float* re, float* im, int32_t direction) {
  if (!re || !im) return;
  if (direction < 0) planar<-1>(re, im);
  else planar<1>(re, im);
}

void FftRadix2(float* data, int32_t direction) {
  if (!data) return;
  // Gathered straight into bit-reversed order, transformed, interleaved back.
  alignas(16) float re[kFftSize], im[kFftSize];
  for (int32_t i = 0; i < kFftSize; ++i) {
    const int32_t r = g_tables.rev[i];
    re[i] = data[2 * r];
    im[i] = data[2 * r + 1];
  }
  if (direction < 0) stages<-1>(re, im);
  else stages<1>(re, im);
  for (int32_t i = 0; i < kFftSize; ++i) {
    data[2 * i] = re[i];
    data[2 * i + 1] = im[i];
  }
}

}  // namespace zel
