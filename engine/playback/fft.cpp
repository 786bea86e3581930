#include "engine/playback/fft.h"

#include <cmath>
#include <cstring>

namespace zel {

namespace {

constexpr int32_t kLog2 = 10;

struct FftTables {
  uint16_t rev[kFftSize];  // bit-reversed index of every index
  // Stage twiddles, contiguous per half-size h: entry h + k = e^(-i pi k / h), k < h.
  alignas(16) float cosT[kFftSize];
  alignas(16) float sinT[kFftSize];

  FftTables() {
    for (int32_t i = 0; i < kFftSize; ++i) {
      int32_t r = 0;
      for (int32_t b = 0; b < kLog2; ++b)
        if (i & (1 << b)) r |= 1 << (kLog2 - 1 - b);
      rev[i] = static_cast<uint16_t>(r);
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

// Bit-reversed input already in re/im: the first two stages together (trivial factors), then
// radix-2 stages four butterflies at a time.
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
  for (int32_t h = 4; h < kFftSize; h <<= 1) {
    const float* wc = g_tables.cosT + h;
    const float* ws = g_tables.sinT + h;
    for (int32_t i = 0; i < kFftSize; i += 2 * h) {
      float* lr = re + i;
      float* li = im + i;
      float* hr = re + i + h;
      float* hi = im + i + h;
      for (int32_t k = 0; k < h; k += 4) {
        const v4 c = load4(wc + k);
        const v4 s = Dir < 0 ? load4(ws + k) : -load4(ws + k);
        const v4 xr = load4(hr + k), xi = load4(hi + k);
        const v4 tr = xr * c - xi * s;
        const v4 ti = xr * s + xi * c;
        const v4 ar = load4(lr + k), ai = load4(li + k);
        store4(hr + k, ar - tr);
        store4(hi + k, ai - ti);
        store4(lr + k, ar + tr);
        store4(li + k, ai + ti);
      }
    }
  }
}

template <int Dir>
void planar(float* re, float* im) {
  alignas(16) float br[kFftSize], bi[kFftSize];
  for (int32_t i = 0; i < kFftSize; ++i) {
    br[i] = re[g_tables.rev[i]];
    bi[i] = im[g_tables.rev[i]];
  }
  stages<Dir>(br, bi);
  std::memcpy(re, br, sizeof br);
  std::memcpy(im, bi, sizeof bi);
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
