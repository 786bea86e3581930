/*
 * Scales the main mix by ramped master levels, turns the main and preview mixes into 16-bit
 * samples and keeps a short history of peak levels and holds. Targets and meters are atomics
 * shared between threads, while the ramp state in `current_` is plain data for the mixer thread
 * alone. For the meters, decayMeters shifts the history and lowers the newest entries, and the
 * convert methods for the main mix then raise them again to the block's peaks. The static preview
 * methods touch no state.
 */
#include "engine/mixer/masteroutput.h"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

constexpr float kLevelFloor = 0.0005f;     // below this a level counts as silent
// The ramp is geometric: from the floor to full level takes about 3,000 frames.
constexpr float kLevelRise = 1.0025063f;   // per frame
constexpr float kLevelFall = 0.9975f;      // per frame
constexpr float kMeterFall = 0.95f;
constexpr float kMeterFallPeakHold = 0.92f;
constexpr float kHoldFall = 0.98f;

float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Ramps one master level a frame towards its target. It never steps past the target: a step of
// 0.25 % against a window of 0.05 % would otherwise flip it up and down every frame.
inline float ramp(float current, float target) {
  // Within the floor of the target neither branch runs, so a level may settle up to 0.0005 away
  // from it.
  if (target > current + kLevelFloor) {
    // Multiplying 0 would never leave 0, so a rise from silence starts at the floor.
    if (current < kLevelFloor) current = kLevelFloor;
    current *= kLevelRise;
    if (current > target) current = target;
  } else if (target < current - kLevelFloor) {
    current *= kLevelFall;
    if (current < target) current = target;
    // Ends the fall at exact silence, which a geometric fall would only approach. A negative
    // target therefore also ends at 0.
    if (current < kLevelFloor) current = 0.0f;
  }
  return current;
}

// Float to int without undefined behaviour for huge values or NaN (which becomes 0).
inline int32_t toIntSafe(float v) {
  // Only a NaN differs from itself. The limits of 1e9 fit an int32_t, and so does the sum of two
  // such values, which convertPreview relies on.
  v = v == v ? v : 0.0f;
  v = v > -1.0e9f ? v : -1.0e9f;
  v = v < 1.0e9f ? v : 1.0e9f;
  return static_cast<int32_t>(v);
}

inline int16_t clampOutput(int32_t v) {
  v = v > -kOutputClamp ? v : -kOutputClamp;
  v = v < kOutputClamp ? v : kOutputClamp;
  return static_cast<int16_t>(v);
}

// Clamps while still a float, so the casts stay in range for huge input. An x of 0.5 gives
// 16,382.5 and becomes 16,382.
inline int16_t outputSample(float x) {
  float v = x * kOutputScale;
  v = v == v ? v : 0.0f;
  v = v > -kOutputScale ? v : -kOutputScale;
  v = v < kOutputScale ? v : kOutputScale;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

}  // namespace

int16_t toOutputSample(float x) { return outputSample(x); }

MasterOutput& MasterOutput::global() {
  static MasterOutput* m = new MasterOutput;  // the mixer thread may outlive static teardown
  return *m;
}

MasterOutput::MasterOutput() { resetMeters(); }

void MasterOutput::setTargets(float left, float right, float monitor) {
  targetLeft_.store(finiteOrZero(left), std::memory_order_relaxed);
  targetRight_.store(finiteOrZero(right), std::memory_order_relaxed);
  monitor_.store(finiteOrZero(monitor), std::memory_order_relaxed);
}

void MasterOutput::applyLevels(float* main, int32_t frames, bool mono) {
  const float tl = targetLeft(), tr = targetRight();
  float cl = current_[0], cr = current_[1];
  // A trial step that changes neither level means the ramp has settled, since ramp depends only on
  // the current value and the target. `current_` then needs no update.
  if (ramp(cl, tl) == cl && ramp(cr, tr) == cr) {
    // Settled: every frame takes the same levels.
    for (int32_t i = 0; i < frames; ++i) {
      float* f = main + 2 * i;
      float l = f[0] * cl, r = f[1] * cr;
      // The mean is taken after the levels, so each channel's own level still sets its share of
      // the mono signal.
      if (mono) l = r = (l + r) * 0.5f;
      f[0] = l;
      f[1] = r;
    }
    return;
  }
  for (int32_t i = 0; i < frames; ++i) {
    cl = ramp(cl, tl);
    cr = ramp(cr, tr);
    float* f = main + 2 * i;
    float l = f[0] * cl, r = f[1] * cr;
    if (mono) l = r = (l + r) * 0.5f;
    f[0] = l;
    f[1] = r;
  }
  current_[0] = cl;
  current_[1] = cr;
}

// Must step exactly as applyLevels does, so that a level is at the same point after silence as
// after sound.
void MasterOutput::rampLevels(int32_t frames) {
  const float tl = targetLeft(), tr = targetRight();
  float cl = current_[0], cr = current_[1];
  for (int32_t i = 0; i < frames; ++i) {
    const float nl = ramp(cl, tl), nr = ramp(cr, tr);
    if (nl == cl && nr == cr) break;  // settled: every later frame leaves them where they are
    cl = nl;
    cr = nr;
  }
  current_[0] = cl;
  current_[1] = cr;
}

void MasterOutput::decayMeters(bool peakHold) {
  const float fall = peakHold ? kMeterFallPeakHold : kMeterFall;
  for (int32_t h = 0; h < 4; ++h) {
    auto& m = meters_[h];
    // Runs from the oldest entry up, so each value is copied before it is overwritten. The newest
    // entry is not cleared: its old value, lowered below, is the starting level of the next block.
    for (int32_t i = 0; i + 1 < kMasterMeterHistory; ++i)
      m[i].store(m[i + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    auto& now = m[kMasterMeterHistory - 1];
    now.store(now.load(std::memory_order_relaxed) * (h < 2 ? fall : kHoldFall),
              std::memory_order_relaxed);
  }
}

void MasterOutput::convertMain(const float* main, int32_t frames, int16_t* out) {
  // Starts from the decayed level, not from 0, so a quiet block cannot pull the meter down faster
  // than its fall. A level of 0.8 decays to 0.76, and a block peaking at 0.5 leaves it there.
  float level[2] = {meters_[0][kMasterMeterHistory - 1].load(std::memory_order_relaxed),
                    meters_[1][kMasterMeterHistory - 1].load(std::memory_order_relaxed)};
  for (int32_t i = 0; i < 2 * frames; ++i) out[i] = outputSample(main[i]);
  for (int32_t i = 0; i < frames; ++i) {
    const float a = std::fabs(main[2 * i]), b = std::fabs(main[2 * i + 1]);
    // Comparing this way round keeps a NaN sample out of the meter, as the comparison is then
    // false.
    level[0] = a > level[0] ? a : level[0];
    level[1] = b > level[1] ? b : level[1];
  }
  storeLevels(level);
}

void MasterOutput::convertSilence(int32_t frames, int16_t* out) {
  std::fill(out, out + 2 * frames, int16_t{0});
  const float level[2] = {meters_[0][kMasterMeterHistory - 1].load(std::memory_order_relaxed),
                          meters_[1][kMasterMeterHistory - 1].load(std::memory_order_relaxed)};
  storeLevels(level);
}

// Histories 0 and 1 are the levels, 2 and 3 their holds. A hold is only ever raised here;
// decayMeters lowers it, more slowly than the level.
void MasterOutput::storeLevels(const float level[2]) {
  for (int32_t c = 0; c < 2; ++c) {
    auto& lv = meters_[c][kMasterMeterHistory - 1];
    auto& hold = meters_[2 + c][kMasterMeterHistory - 1];
    lv.store(level[c], std::memory_order_relaxed);
    if (level[c] > hold.load(std::memory_order_relaxed))
      hold.store(level[c], std::memory_order_relaxed);
  }
}

void MasterOutput::convertPreview(const float* preview, int32_t frames, float monitor, bool mono,
                                  int16_t* out) {
  const float g = monitor * kOutputScale;
  for (int32_t i = 0; i < frames; ++i) {
    // The clamp to 16 bits waits until after the mono mean, so a loud channel enters the mean at
    // its full value. Sums of -3 and 3 give -1 and 1.
    int32_t l = toIntSafe(preview[2 * i] * g);
    int32_t r = toIntSafe(preview[2 * i + 1] * g);
    if (mono) l = r = (l + r) / 2;  // integer mean, truncated towards zero
    out[2 * i] = clampOutput(l);
    out[2 * i + 1] = clampOutput(r);
  }
}

void MasterOutput::carryMainOnPreview(int16_t* preview, const int16_t* primary, int32_t frames,
                                      float monitor, int32_t cueMode) {
  for (int32_t i = 0; i < frames; ++i) {
    // `primary` already holds samples in output scale, so only the monitor level is applied. The
    // left channel of the cue mix is overwritten in place, which is why `preview` must be
    // converted before this call.
    preview[2 * i] = clampOutput(toIntSafe(monitor * static_cast<float>(primary[2 * i])));
    if (cueMode == 1)
      preview[2 * i + 1] = clampOutput(toIntSafe(monitor * static_cast<float>(primary[2 * i + 1])));
  }
}

void MasterOutput::readMeters(float out[4][kMasterMeterHistory]) const {
  for (int32_t h = 0; h < 4; ++h)
    for (int32_t i = 0; i < kMasterMeterHistory; ++i)
      out[h][i] = meters_[h][i].load(std::memory_order_relaxed);
}

void MasterOutput::resetMeters() {
  for (auto& h : meters_)
    for (auto& m : h) m.store(0.0f, std::memory_order_relaxed);
}

}  // namespace zel
