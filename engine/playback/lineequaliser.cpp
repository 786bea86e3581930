/*
 * Splits stereo audio into bands with cascades of one-pole low-pass filters, scales each band by
 * its gain and sums them back in place. A band is what its cascade lets through beyond the cascade
 * below it. LineEq guards the entry: it refuses a torn-down line, takes null frames as a request
 * to reset, and otherwise runs the filters. Filter states and meters live in the slot and carry on
 * from block to block.
 */
#include "engine/playback/lineequaliser.h"

#include <algorithm>
#include <cmath>

#include "engine/playback/atomics.h"
#include "engine/playback/lineslot.h"
#include "engine/playback/options.h"

namespace zel {

namespace {

// One-pole factors of the band cascades, lowest band first; the top band's 1.0 makes its
// cascade equal the input, so the bands add up to the input.
constexpr float kLineCoefficients[kLineEqBands] = {0.028715f, 0.115772f, 0.356858f, 0.754692f,
                                                   1.0f};
// Smallest magnitude the filters see: keeps decaying states out of denormals.
constexpr float kFloor = 1e-8f;
// Applied once per frame, so a peak falls to half after about 2,772 frames.
constexpr float kMeterFall = 0.99975f;

}  // namespace

void LineEqState::clear() {
  for (auto& st : filter)
    for (auto& b : st)
      b[0] = b[1] = 0.0f;
  for (auto& row : meters)
    for (auto& m : row) m.store(0.0f, std::memory_order_relaxed);
}

void LineEqualiser::reset(LineSlot& slot) { slot.lineEq.clear(); }

// Gains are exponents, so unity is 0 and not 1: process uses 2^(g / 6), where 6 doubles a band and
// -6 halves it.
void LineEqualiser::setUnityGains(LineSlot& slot) {
  for (auto& g : slot.eqGains) g.store(0.0f, std::memory_order_relaxed);
}

void LineEqualiser::process(LineSlot& slot, float* frames, int32_t count, bool bandMeters) {
  LineEqState& st = slot.lineEq;
  float gain[kLineEqBands];
  for (int32_t j = 0; j < kLineEqBands; ++j)
    gain[j] = std::exp2(slot.eqGains[j].load(std::memory_order_relaxed) / 6.0f);

  // The meter history moves one row per call; row 0 carries on from its value.
  float meter[kLineEqBands];
  // Runs from the oldest row down, so each row is copied on before it is overwritten.
  for (int32_t r = kEqMeterRows - 1; r > 0; --r)
    for (int32_t j = 0; j < kLineEqBands; ++j)
      st.meters[r][j].store(st.meters[r - 1][j].load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
  for (int32_t j = 0; j < kLineEqBands; ++j)
    meter[j] = st.meters[0][j].load(std::memory_order_relaxed);

  float s[kLineEqStages][kLineEqBands][2];
  // The loop works on a local copy of the states; without the copy back after it, the next block
  // would start from old ones.
  std::copy(&st.filter[0][0][0], &st.filter[0][0][0] + sizeof s / sizeof(float), &s[0][0][0]);
  for (int32_t i = 0; i < count; ++i) {
    float* f = frames + 2 * i;
    float band[2][kLineEqBands];
    for (int32_t ch = 0; ch < 2; ++ch) {
      float x = f[ch];
      // The sign is dropped here: a tiny negative sample becomes +1e-8 too.
      if (std::fabs(x) < kFloor) x = f[ch] = kFloor;
      float below = 0.0f;
      float sum = 0.0f;
      for (int32_t j = 0; j < kLineEqBands; ++j) {
        const float c = kLineCoefficients[j];
        float v = s[0][j][ch] += (x - s[0][j][ch]) * c;
        for (int32_t k = 1; k < kLineEqStages; ++k) v = s[k][j][ch] += (v - s[k][j][ch]) * c;
        // `below` keeps the value before gain, so at unity gains the differences cancel out and
        // the sum is the top cascade, which equals x.
        band[ch][j] = gain[j] * (v - below);
        below = v;
        sum += band[ch][j];
      }
      f[ch] = kFloor + sum;
    }
    if (bandMeters) {
      // Meters follow the louder channel after gain. With bandMeters off, row 0 keeps its value.
      for (int32_t j = 0; j < kLineEqBands; ++j)
        meter[j] = std::max({meter[j] * kMeterFall, std::fabs(band[0][j]), std::fabs(band[1][j])});
    }
  }
  std::copy(&s[0][0][0], &s[0][0][0] + sizeof s / sizeof(float), &st.filter[0][0][0]);
  for (int32_t j = 0; j < kLineEqBands; ++j)
    st.meters[0][j].store(meter[j], std::memory_order_relaxed);
}

int32_t LineEq(LineSlot* slot, float* frames, int32_t count) {
  if (!slot) return 0;
  const LineRecord* rec = slot->record.load(std::memory_order_acquire);
  // Checked before the null test, so a torn-down line answers -1 even to a reset. A slot without a
  // record is still processed.
  if (rec && ald(rec->state) == kZelLineTornDown) return -1;
  if (!frames) {
    LineEqualiser::reset(*slot);
    return 0;
  }
  if (count > 0) LineEqualiser::process(*slot, frames, count, option(&EngineOptions::EqBandMeters) != 0);
  return 0;
}

}  // namespace zel
