#include "engine/dsp/fft.h"

#include <cmath>
#include <cstring>

#include "engine/dsp/simd4.h"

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

using simd::shuffle;
using simd::v4;

// Rows of a 4 x 4 block into columns.
inline void transpose(v4& a, v4& b, v4& c, v4& d) {
  const v4 t0 = shuffle<0, 4, 1, 5>(a, b), t1 = shuffle<2, 6, 3, 7>(a, b);
  const v4 t2 = shuffle<0, 4, 1, 5>(c, d), t3 = shuffle<2, 6, 3, 7>(c, d);
  a = shuffle<0, 1, 4, 5>(t0, t2);
  b = shuffle<2, 3, 6, 7>(t0, t2);
  c = shuffle<0, 1, 4, 5>(t1, t3);
  d = shuffle<2, 3, 6, 7>(t1, t3);
}

// The bit reversal and the first two stages (trivial factors) in one pass, from the points in
// their own order (xr, xi) into re, im: the four points of the group at rev(r) are x[r],
// x[r + 512], x[r + 256] and x[r + 768], so four consecutive r are read as vectors, and since
// rev(r + l) = rev(r) + rev(l) the four groups they make land at rev(r) + 0, 512, 256 and 768.
template <int Dir>
void firstStages(const float* __restrict xr, const float* __restrict xi, float* __restrict re,
                 float* __restrict im) {
  constexpr int32_t q = kFftSize / 4;
  for (int32_t r = 0; r < q; r += 4) {
    const v4 ar = simd::load(xr + r), br = simd::load(xr + r + 2 * q), cr = simd::load(xr + r + q);
    const v4 dr = simd::load(xr + r + 3 * q);
    const v4 ai = simd::load(xi + r), bi = simd::load(xi + r + 2 * q), ci = simd::load(xi + r + q);
    const v4 di = simd::load(xi + r + 3 * q);
    const v4 r0 = ar + br, i0 = ai + bi;
    const v4 r1 = ar - br, i1 = ai - bi;
    const v4 r2 = cr + dr, i2 = ci + di;
    const v4 r3 = cr - dr, i3 = ci - di;
    // (r3 + i i3) times -i (forward) or +i (inverse)
    const v4 tr = Dir < 0 ? i3 : -i3;
    const v4 ti = Dir < 0 ? -r3 : r3;
    v4 o0 = r0 + r2, o1 = r1 + tr, o2 = r0 - r2, o3 = r1 - tr;
    v4 p0 = i0 + i2, p1 = i1 + ti, p2 = i0 - i2, p3 = i1 - ti;
    transpose(o0, o1, o2, o3);
    transpose(p0, p1, p2, p3);
    const int32_t at = g_tables.rev[r];
    simd::store(re + at, o0);
    simd::store(im + at, p0);
    simd::store(re + at + 2 * q, o1);
    simd::store(im + at + 2 * q, p1);
    simd::store(re + at + q, o2);
    simd::store(im + at + q, p2);
    simd::store(re + at + 3 * q, o3);
    simd::store(im + at + 3 * q, p3);
  }
}

// The first two stages done: the rest.
template <int Dir>
void stages(float* __restrict re, float* __restrict im) {
  // Two radix-2 stages at a time (spans h and 2h), four butterflies per vector: half the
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
        const v4 w1r = simd::load(c1 + k), w1i = Dir < 0 ? simd::load(s1 + k) : -simd::load(s1 + k);
        const v4 w2r = simd::load(c2 + k), w2i = Dir < 0 ? simd::load(s2 + k) : -simd::load(s2 + k);
        const v4 a0r = simd::load(r0 + k), a0i = simd::load(m0 + k);
        const v4 a1r = simd::load(r0 + k + h), a1i = simd::load(m0 + k + h);
        const v4 a2r = simd::load(r0 + k + 2 * h), a2i = simd::load(m0 + k + 2 * h);
        const v4 a3r = simd::load(r0 + k + 3 * h), a3i = simd::load(m0 + k + 3 * h);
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
        simd::store(r0 + k, b0r + u2r);
        simd::store(m0 + k, b0i + u2i);
        simd::store(r0 + k + 2 * h, b0r - u2r);
        simd::store(m0 + k + 2 * h, b0i - u2i);
        simd::store(r0 + k + h, b1r + u3r);
        simd::store(m0 + k + h, b1i + u3i);
        simd::store(r0 + k + 3 * h, b1r - u3r);
        simd::store(m0 + k + 3 * h, b1i - u3i);
      }
    }
  }
}

template <int Dir>
void planar(float* re, float* im) {
  alignas(16) float xr[kFftSize], xi[kFftSize];
  std::memcpy(xr, re, sizeof xr);
  std::memcpy(xi, im, sizeof xi);
  firstStages<Dir>(xr, xi, re, im);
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
  // Taken apart, transformed, interleaved back.
  alignas(16) float xr[kFftSize], xi[kFftSize], re[kFftSize], im[kFftSize];
  for (int32_t i = 0; i < kFftSize; ++i) {
    xr[i] = data[2 * i];
    xi[i] = data[2 * i + 1];
  }
  if (direction < 0) {
    firstStages<-1>(xr, xi, re, im);
    stages<-1>(re, im);
  } else {
    firstStages<1>(xr, xi, re, im);
    stages<1>(re, im);
  }
  for (int32_t i = 0; i < kFftSize; ++i) {
    data[2 * i] = re[i];
    data[2 * i + 1] = im[i];
  }
}

}  // namespace zel
