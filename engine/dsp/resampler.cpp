#include "engine/dsp/resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zel {

namespace {

// Zero-initialised before anything runs, so the first call of the process finds them silent.
ResamplerMemory g_memories[kResamplerMemories];

constexpr int32_t kFracBits = 15;
constexpr int32_t kFracOne = 1 << kFracBits;

inline void lerpFrame(const float* a, const float* b, float t, float* out) {
  out[0] = a[0] + (b[0] - a[0]) * t;
  out[1] = a[1] + (b[1] - a[1]) * t;
}

}  // namespace

namespace {

// With `Silent`, the input and the memory are known to be silence, and so is every output frame.
template <bool Silent>
int32_t stream(ResamplerMemory& mem, const float* in, int32_t m, float* out, int32_t capacity,
               int32_t inRate, int32_t outRate) {
  if (!in || !out) {
    mem.clear();
    return 0;
  }
  if (m < 0 || capacity < 0 || inRate <= 0 || outRate <= 0) return -1;
  const int64_t g = std::gcd(inRate, outRate);
  const int64_t d = outRate / g;   // output frames per `step` input frames
  const int64_t step = inRate / g;  // position advance per output frame, in 1/d input frames
  if (mem.den != d) {
    mem.phase = mem.den > 0 ? mem.phase * d / mem.den : 0;
    mem.den = d;
  }
  const int64_t end = static_cast<int64_t>(m) * d;
  int64_t p = mem.phase;
  const int64_t count = p < end ? (end - p + step - 1) / step : 0;
  if (count > capacity) return -1;
  if constexpr (Silent) {
    std::fill(out, out + 2 * count, 0.0f);
    p += count * step;
  } else {
    const float invD = 1.0f / static_cast<float>(d);
    for (int64_t i = 0; i < count; ++i, p += step) {
      const int64_t j = p / d;  // output lies between input frames j - 1 and j
      const float t = static_cast<float>(p % d) * invD;
      const float* a = j == 0 ? mem.last : in + 2 * (j - 1);
      lerpFrame(a, in + 2 * j, t, out + 2 * i);
    }
    if (m > 0) {
      mem.last[0] = in[2 * (m - 1)];
      mem.last[1] = in[2 * (m - 1) + 1];
    }
  }
  mem.phase = p - end;
  return static_cast<int32_t>(count);
}

}  // namespace

int32_t resampleLinearStream(ResamplerMemory& mem, const float* in, int32_t m, float* out,
                             int32_t capacity, int32_t inRate, int32_t outRate) {
  return stream<false>(mem, in, m, out, capacity, inRate, outRate);
}

int32_t resampleSilenceStream(ResamplerMemory& mem, const float* in, int32_t m, float* out,
                              int32_t capacity, int32_t inRate, int32_t outRate) {
  // Silence after silence is silence: 0 + (0 - 0) t is 0 exactly.
  if (mem.last[0] == 0.0f && mem.last[1] == 0.0f && !std::signbit(mem.last[0]) &&
      !std::signbit(mem.last[1]))
    return stream<true>(mem, in, m, out, capacity, inRate, outRate);
  return stream<false>(mem, in, m, out, capacity, inRate, outRate);
}

int32_t resampleLinear(ResamplerMemory& mem, const float* in, float* out, int32_t m, int32_t n) {
  if (!in || !out) {
    mem.clear();
    return 0;
  }
  if (m < 0 || n < 0) return -1;
  if (n == 0) return 0;
  if (m == 0) {
    // Nothing consumed (pitch 0): silence, and the next block starts from silence too.
    for (int32_t i = 0; i < 2 * n; ++i) out[i] = 0.0f;
    mem.last[0] = mem.last[1] = 0.0f;
    return n;
  }
  // m x 32,768 / n rounded: the step of the converter's timing.
  const int64_t step = (2 * static_cast<int64_t>(m) * kFracOne + n) / (2 * static_cast<int64_t>(n));
  constexpr float kInvOne = 1.0f / kFracOne;
  int64_t p = 0;
  for (int32_t i = 0; i < n; ++i, p += step) {
    const int64_t j = p >> kFracBits;
    float* o = out + 2 * i;
    if (j >= m) {
      // The rounded step can overshoot for small m: hold the last input frame.
      o[0] = in[2 * (m - 1)];
      o[1] = in[2 * (m - 1) + 1];
      continue;
    }
    const float t = static_cast<float>(p & (kFracOne - 1)) * kInvOne;
    const float* a = j == 0 ? mem.last : in + 2 * (j - 1);
    lerpFrame(a, in + 2 * j, t, o);
  }
  mem.last[0] = in[2 * (m - 1)];
  mem.last[1] = in[2 * (m - 1) + 1];
  return n;
}

int32_t ResampleLinear(int32_t k, const float* in, float* out, int32_t m, int32_t n) {
  if (k < 0 || k >= kResamplerMemories) return -1;
  return resampleLinear(g_memories[k], in, out, m, n);
}

int32_t ResampleLinearStream(int32_t k, const float* in, int32_t m, float* out, int32_t capacity,
                             int32_t inRate, int32_t outRate) {
  if (k < 0 || k >= kResamplerMemories) return -1;
  return resampleLinearStream(g_memories[k], in, m, out, capacity, inRate, outRate);
}

int32_t ResampleSilenceStream(int32_t k, const float* in, int32_t m, float* out, int32_t capacity,
                              int32_t inRate, int32_t outRate) {
  if (k < 0 || k >= kResamplerMemories) return -1;
  return resampleSilenceStream(g_memories[k], in, m, out, capacity, inRate, outRate);
}

int32_t resampleStreamMaxOut(int32_t m, int32_t inRate, int32_t outRate) {
  if (m <= 0 || inRate <= 0 || outRate <= 0) return 0;
  const int64_t g = std::gcd(inRate, outRate);
  const int64_t v = static_cast<int64_t>(m) * (outRate / g) / (inRate / g) + 1;
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

ResamplerMemory* resamplerMemory(int32_t k) {
  return k >= 0 && k < kResamplerMemories ? &g_memories[k] : nullptr;
}

}  // namespace zel
