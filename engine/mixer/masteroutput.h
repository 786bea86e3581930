#pragma once
// The master section of the mix: the master levels the program sets (zelSetMainVol), the mono
// switch, the master meters, and the conversion of the main and preview mixes to 16-bit frames.
#include <atomic>
#include <cstdint>

namespace zel {

constexpr int32_t kMasterMeterHistory = 8;
// The output never reaches full 16-bit scale: samples are clamped to +-32,765.
constexpr float kOutputScale = 32765.0f;
constexpr int32_t kOutputClamp = 32765;
// Exactly this value of the MasterMono option makes the master mono; any other leaves it stereo.
constexpr int32_t kMasterMonoMagic = 1975;

class MasterOutput {
 public:
  static MasterOutput& global();
  MasterOutput();

  // Any thread: the targets the master levels ramp towards, and the preview device's level
  // (applied without a ramp). Values that are not numbers count as 0.
  void setTargets(float left, float right, float monitor);
  float targetLeft() const { return targetLeft_.load(std::memory_order_relaxed); }
  float targetRight() const { return targetRight_.load(std::memory_order_relaxed); }
  float monitorVolume() const { return monitor_.load(std::memory_order_relaxed); }

  // --- mixer thread ---
  // Ramps the master levels towards their targets frame by frame and applies them to `frames`
  // interleaved stereo frames; with `mono` both channels become their mean.
  void applyLevels(float* main, int32_t frames, bool mono);
  // applyLevels on `frames` frames of silence: the levels ramp as they would, the samples stay 0.
  void rampLevels(int32_t frames);
  // Moves each meter history one entry and lets the current levels fall (x 0.92 with peak hold
  // on, else x 0.95) and the holds (x 0.98).
  void decayMeters(bool peakHold);
  // 16-bit frames for the primary device; the meters follow each sample's magnitude.
  void convertMain(const float* main, int32_t frames, int16_t* out);
  // convertMain of `frames` frames of silence.
  void convertSilence(int32_t frames, int16_t* out);
  // 16-bit frames for the preview device at the monitor level; `mono` puts the integer mean of
  // both channels on each.
  static void convertPreview(const float* preview, int32_t frames, float monitor, bool mono,
                             int16_t* out);
  // The preview carries the main mix (CueMode): its left channel is the primary's at the monitor
  // level, and with cueMode 1 its right one too; other modes keep the cue mix on the right.
  static void carryMainOnPreview(int16_t* preview, const int16_t* primary, int32_t frames,
                                 float monitor, int32_t cueMode);
  // Current master levels (ramp state), for tests and the start of the thread.
  float currentLeft() const { return current_[0]; }
  float currentRight() const { return current_[1]; }
  void setCurrent(float left, float right) {
    current_[0] = left;
    current_[1] = right;
  }

  // Any thread: the meter histories, oldest first (entry 7 is the current value): level left,
  // level right, hold left, hold right.
  void readMeters(float out[4][kMasterMeterHistory]) const;
  void resetMeters();

 private:
  // The meters' current levels after a block that reached `level`.
  void storeLevels(const float level[2]);

  std::atomic<float> targetLeft_{0.0f}, targetRight_{0.0f}, monitor_{0.0f};
  float current_[2] = {0.0f, 0.0f};
  std::atomic<float> meters_[4][kMasterMeterHistory];
};

// One sample of the output scale, truncated towards zero and clamped to +-32,765 (a value that is
// not a number gives 0).
int16_t toOutputSample(float x);

}  // namespace zel
