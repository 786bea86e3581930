#include "engine/dsp/lineequaliser.h"

#include <algorithm>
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

void LineEqualiser::process(LineSlot& slot, float* frames, int32_t count, bool bandMeters) {
  typedef float v4 __attribute__((vector_size(16)));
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

  // All ten cascades (5 bands x 2 channels) run side by side, kept in registers: lane
  // ch * 5 + band of three 4-wide vectors, the last two lanes unused. Each lane does exactly the
  // one-pole arithmetic.
  constexpr int32_t kLanes = 2 * kLineEqBands;
  constexpr int32_t kVecs = 3;
  v4 c[kVecs], s[kLineEqStages][kVecs];
  for (int32_t l = 0; l < 4 * kVecs; ++l) {
    c[l / 4][l % 4] = l < kLanes ? kLineCoefficients[l % kLineEqBands] : 0.0f;
    for (int32_t k = 0; k < kLineEqStages; ++k)
      s[k][l / 4][l % 4] = l < kLanes ? st.filter[k][l % kLineEqBands][l / kLineEqBands] : 0.0f;
  }
  for (int32_t i = 0; i < count; ++i) {
    float* f = frames + 2 * i;
    for (int32_t ch = 0; ch < 2; ++ch)
      if (std::fabs(f[ch]) < kFloor) f[ch] = kFloor;
    const float L = f[0], R = f[1];
    const v4 x[kVecs] = {{L, L, L, L}, {L, R, R, R}, {R, R, 0.0f, 0.0f}};
#pragma GCC unroll 4
    for (int32_t q = 0; q < kVecs; ++q) {
      v4 v = s[0][q] += (x[q] - s[0][q]) * c[q];
#pragma GCC unroll 4
      for (int32_t k = 1; k < kLineEqStages; ++k) v = s[k][q] += (v - s[k][q]) * c[q];
    }
    float last[4 * kVecs];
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
    for (int32_t l = 0; l < kLanes; ++l) st.filter[k][l % kLineEqBands][l / kLineEqBands] = s[k][l / 4][l % 4];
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
