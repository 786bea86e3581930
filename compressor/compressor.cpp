/*
 * Turns eight integer settings into float coefficients and uses them to level stereo samples in
 * place. New settings are clamped and stored first, then the coefficients are derived from the
 * stored values and published one by one. The frame code loads them at the start of a frame, so a
 * change takes effect without a lock, even in the middle of a block.
 */
#include "compressor/compressor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace compressor {

namespace {

// One step of threshold and gain: 2^(1/6), about 1 dB.
constexpr double kStep = 1.122462048309373;
constexpr float kFloor = 1e-7f;
constexpr float kFastWeight = 0.25f;
constexpr float kSlowWeight = 0.025f;
constexpr float kKneeStart = 0.65f;
constexpr double kKneeExponent = 10.0;
constexpr float kGainCeiling = 1.0f;
constexpr float kEnhanceWeight = 0.25f;
constexpr float kReleaseScale = 441.0f;  // frames per release unit (10 ms at 44.1 kHz)

// Release comes first: g grows by the fraction r, then is cut by the fraction a if the level g * d
// passes T. As g changes only by factors, it must start above zero.
inline float gainRule(float g, float d, float T, float a, float r, bool softKnee) {
  g = g + g * r;
  float level = g * d;
  if (level > T) {
    g = g - g * a;
  } else if (softKnee && level > T * kKneeStart) {
    float ratio = level / T;
    // A ratio of 0.65 gives q of about 0.013 and a ratio of 1 gives 1, so the cut grows into the
    // full one without a jump at the threshold.
    float q = static_cast<float>(std::pow(static_cast<double>(ratio), kKneeExponent));
    g = g - (g * a) * q;
  }
  if (g > kGainCeiling) g = kGainCeiling;
  return g;
}

}  // namespace

Coefficients deriveCoefficients(const CompressorBuild& build,
                                const std::array<int32_t, kSettingCount>& s) {
  Coefficients c;
  c.threshold = static_cast<float>(std::pow(kStep, static_cast<double>(s[kThreshold])));
  // The rate is 2 over the time in frames: attack 100 in stage 1 is 4410 frames, so about 0.00045
  // per frame. Attack and release must not be 0 here.
  c.attack = 2.0f / (static_cast<float>(s[kAttack]) * build.attackScale);
  c.release = 2.0f / (static_cast<float>(s[kRelease]) * kReleaseScale);
  c.makeUp = static_cast<float>(std::pow(kStep, static_cast<double>(s[kGain])));
  c.enhance = static_cast<float>(s[kEnhance]) / 240.0f;
  return c;
}

int32_t clampSetting(const CompressorBuild& build, int setting, int32_t value) {
  if (setting >= kSoftKnee) return value != 0 ? 1 : 0;
  const Range& r = build.ranges[static_cast<size_t>(setting)];
  return std::clamp(value, r.lo, r.hi);
}

std::array<std::string, 5> valueLabels(const CompressorBuild& build,
                                       const std::array<int32_t, kSettingCount>& s) {
  char b[5][48];
  std::snprintf(b[0], sizeof b[0], "%d db", s[kThreshold]);
  if (build.attackInTenths)
    std::snprintf(b[1], sizeof b[1], "%d.%d ms", s[kAttack] / 10, s[kAttack] % 10);
  else
    std::snprintf(b[1], sizeof b[1], "%d ms", s[kAttack]);
  // The unit is 10 ms, so the literal 0 multiplies by ten: 8 reads "80 ms".
  std::snprintf(b[2], sizeof b[2], "%d0 ms", s[kRelease]);
  std::snprintf(b[3], sizeof b[3], "%d db", s[kGain]);
  std::snprintf(b[4], sizeof b[4], "%d.%d", s[kEnhance] / 10, s[kEnhance] % 10);
  return {b[0], b[1], b[2], b[3], b[4]};
}

Compressor::Compressor(const CompressorBuild& build) : build_(build) {
  // The defaults go in unclamped, so they must lie within the build's ranges. Only a reference to
  // the build is kept, so it must outlive this object.
  for (int i = 0; i < kSettingCount; ++i) settings_[i].store(build.defaults[static_cast<size_t>(i)]);
  apply();
}

std::array<int32_t, kSettingCount> Compressor::settings() const {
  std::array<int32_t, kSettingCount> s;
  for (int i = 0; i < kSettingCount; ++i) s[static_cast<size_t>(i)] = setting(i);
  return s;
}

void Compressor::setSettings(const std::array<int32_t, kSettingCount>& values) {
  for (int i = 0; i < kSettingCount; ++i)
    settings_[i].store(clampSetting(build_, i, values[static_cast<size_t>(i)]),
                       std::memory_order_relaxed);
  // Must follow the stores, because apply() reads the settings back.
  apply();
}

Coefficients Compressor::coefficients() const {
  return {T_.load(std::memory_order_relaxed), a_.load(std::memory_order_relaxed),
          r_.load(std::memory_order_relaxed), M_.load(std::memory_order_relaxed),
          e_.load(std::memory_order_relaxed)};
}

void Compressor::apply() {
  Coefficients c = deriveCoefficients(build_, settings());
  T_.store(c.threshold, std::memory_order_relaxed);
  a_.store(c.attack, std::memory_order_relaxed);
  r_.store(c.release, std::memory_order_relaxed);
  M_.store(c.makeUp, std::memory_order_relaxed);
  e_.store(c.enhance, std::memory_order_relaxed);
}

void Compressor::resetState() {
  fL_ = fR_ = sL_ = sR_ = 0.0f;
  // A gain of 0 could never recover, since release only multiplies it.
  gL_ = gR_ = 1.0f;
}

void Compressor::processFrame(float* frame) {
  const float T = T_.load(std::memory_order_relaxed);
  const float a = a_.load(std::memory_order_relaxed);
  const float r = r_.load(std::memory_order_relaxed);
  const float M = M_.load(std::memory_order_relaxed);
  const float e = e_.load(std::memory_order_relaxed);
  const bool softKnee = settings_[kSoftKnee].load(std::memory_order_relaxed) != 0;
  const bool scFilter = settings_[kScFilter].load(std::memory_order_relaxed) != 0;
  const bool joint = settings_[kJointLR].load(std::memory_order_relaxed) != 0;

  float xL = frame[0], xR = frame[1];
  // The floor keeps the averages and the gain out of denormals on silence.
  if (std::fabs(xL) < kFloor) xL = kFloor;
  if (std::fabs(xR) < kFloor) xR = kFloor;

  fL_ = fL_ + (xL - fL_) * kFastWeight;
  fR_ = fR_ + (xR - fR_) * kFastWeight;
  if (scFilter) {
    sL_ = sL_ + (xL - sL_) * kSlowWeight;
    sR_ = sR_ + (xR - sR_) * kSlowWeight;
  } else {
    // With the average at 0 the detector sees the plain sample, and switching the filter on starts
    // afresh.
    sL_ = 0.0f;
    sR_ = 0.0f;
  }
  float dL = std::fabs(xL - sL_);
  float dR = std::fabs(xR - sR_);

  float g;
  if (joint) {
    // The louder channel drives one shared gain, which keeps the stereo balance; gR_ stands still
    // meanwhile.
    gL_ = gainRule(gL_, std::max(dL, dR), T, a, r, softKnee);
    g = gL_;
  } else {
    gL_ = gainRule(gL_, dL, T, a, r, softKnee);
    gR_ = gainRule(gR_, dR, T, a, r, softKnee);
    g = gR_;
  }
  // The enhance part, the sample's distance from its fast average, bypasses the gain but not the
  // make-up. The result is not limited to 1.0.
  frame[0] = M * (gL_ * xL + ((xL - fL_) * e) * kEnhanceWeight);
  frame[1] = M * (g * xR + ((xR - fR_) * e) * kEnhanceWeight);
}

void Compressor::processBlock(float* frames, int frameCount) {
  // Frames are interleaved left and right, so the buffer holds 2 * frameCount floats.
  for (int i = 0; i < frameCount; ++i) processFrame(frames + 2 * i);
}

}  // namespace compressor
