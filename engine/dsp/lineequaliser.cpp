#include "engine/dsp/lineequaliser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/core/options.h"

namespace zel {

namespace {

// One-pole factors of the band cascades, lowest band first; the top band's 1.0 makes its
// cascade equal the input, so the bands add up to the input.
constexpr float kLineCoefficients[kLineEqBands] = {0.028715f, 0.115772f, 0.356858f, 0.754692f,
                                                   1.0f};
// Smallest magnitude the filters see: keeps decaying states out of denormals.
constexpr float kFloor = 1e-8f;
constexpr float kMeterFall = 0.99975f;

}  // namespace

void LineEqualiser::reset(LineSlot& slot) { slot.lineEq.clear(); }

void LineEqualiser::setUnityGains(LineSlot& slot) {
  for (auto& g : slot.eqGains) g.store(0.0f, std::memory_order_relaxed);
}

namespace {

// All ten cascades (5 bands x 2 channels) run side by side, kept in registers: lane ch * 5 + band
// of W-wide vectors (lanes past the tenth carry zeros and are dropped). Each lane does exactly
// the one-pole arithmetic, so every width gives the same samples.
template <int W>
[[gnu::always_inline]] inline void runBands(LineEqState& st, float* frames, int32_t count,
                                            const float* gain, float* meter, bool bandMeters) {
  typedef float vf __attribute__((vector_size(4 * W)));
  typedef int32_t vi __attribute__((vector_size(4 * W)));
  constexpr int32_t kLanes = 2 * kLineEqBands;
  constexpr int32_t kVecs = (kLanes + W - 1) / W;
  vf c[kVecs], s[kLineEqStages][kVecs];
  vi left[kVecs];
  for (int32_t l = 0; l < kVecs * W; ++l) {
    const bool used = l < kLanes;
    c[l / W][l % W] = used ? kLineCoefficients[l % kLineEqBands] : 0.0f;
    left[l / W][l % W] = l < kLineEqBands ? -1 : 0;
    for (int32_t k = 0; k < kLineEqStages; ++k)
      s[k][l / W][l % W] = used ? st.filter[k][l % kLineEqBands][l / kLineEqBands] : 0.0f;
  }
  for (int32_t i = 0; i < count; ++i) {
    float* f = frames + 2 * i;
    for (int32_t ch = 0; ch < 2; ++ch)
      if (std::fabs(f[ch]) < kFloor) f[ch] = kFloor;
    const vf L = vf{} + f[0], R = vf{} + f[1];
#pragma GCC unroll 4
    for (int32_t q = 0; q < kVecs; ++q) {
      const vf x = left[q] ? L : R;
      vf v = s[0][q] += (x - s[0][q]) * c[q];
#pragma GCC unroll 4
      for (int32_t k = 1; k < kLineEqStages; ++k) v = s[k][q] += (v - s[k][q]) * c[q];
    }
    float last[kVecs * W];
    std::memcpy(last, s[kLineEqStages - 1], sizeof last);
    for (int32_t ch = 0; ch < 2; ++ch) {
      const float* l = last + ch * kLineEqBands;
      float sum = 0.0f, below = 0.0f;
      float band[kLineEqBands];
      for (int32_t j = 0; j < kLineEqBands; ++j) {
        band[j] = gain[j] * (l[j] - below);
        below = l[j];
        sum += band[j];
      }
      f[ch] = kFloor + sum;
      if (bandMeters) {
        for (int32_t j = 0; j < kLineEqBands; ++j) {
          const float a = std::fabs(band[j]);
          if (ch == 0) meter[j] *= kMeterFall;
          if (a > meter[j]) meter[j] = a;
        }
      }
    }
  }
  for (int32_t k = 0; k < kLineEqStages; ++k)
    for (int32_t l = 0; l < kLanes; ++l)
      st.filter[k][l % kLineEqBands][l / kLineEqBands] = s[k][l / W][l % W];
}

using BandsFn = void (*)(LineEqState&, float*, int32_t, const float*, float*, bool);

void runPortable(LineEqState& st, float* frames, int32_t count, const float* gain, float* meter,
                 bool bandMeters) {
  runBands<4>(st, frames, count, gain, meter, bandMeters);
}

// Eight lanes a vector: two vectors a stage instead of three. No fused multiply-add, so the
// samples stay those of the portable path.
__attribute__((target("avx2"))) void runAvx2(LineEqState& st, float* frames, int32_t count,
                                              const float* gain, float* meter, bool bandMeters) {
  runBands<8>(st, frames, count, gain, meter, bandMeters);
}

std::atomic<bool> g_portableOnly{false};

BandsFn bands() {
  static const BandsFn f = __builtin_cpu_supports("avx2") ? runAvx2 : runPortable;
  return g_portableOnly.load(std::memory_order_relaxed) ? runPortable : f;
}

}  // namespace

void useLineEqPortablePathForTesting(bool on) { g_portableOnly.store(on); }

void LineEqualiser::process(LineSlot& slot, float* frames, int32_t count, bool bandMeters) {
  LineEqState& st = slot.lineEq;
  float gain[kLineEqBands];
  for (int32_t j = 0; j < kLineEqBands; ++j)
    gain[j] = std::exp2(slot.eqGains[j].load(std::memory_order_relaxed) / 6.0f);

  // The meter history moves one row per call; row 0 carries on from its value.
  float meter[kLineEqBands];
  for (int32_t r = kEqMeterRows - 1; r > 0; --r)
    for (int32_t j = 0; j < kLineEqBands; ++j)
      st.meters[r][j].store(st.meters[r - 1][j].load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
  for (int32_t j = 0; j < kLineEqBands; ++j)
    meter[j] = st.meters[0][j].load(std::memory_order_relaxed);

  bands()(st, frames, count, gain, meter, bandMeters);
  for (int32_t j = 0; j < kLineEqBands; ++j)
    st.meters[0][j].store(meter[j], std::memory_order_relaxed);
}

int32_t LineEq(LineSlot* slot, float* frames, int32_t count) {
  if (!slot) return 0;
  const LineRecord* rec = slot->record.load(std::memory_order_acquire);
  if (rec && ald(rec->state) == kZelLineTornDown) return -1;
  if (!frames) {
    LineEqualiser::reset(*slot);
    return 0;
  }
  if (count > 0) LineEqualiser::process(*slot, frames, count, option(&EngineOptions::EqBandMeters) != 0);
  return 0;
}

}  // namespace zel
