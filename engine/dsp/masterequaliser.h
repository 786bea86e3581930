#pragma once
// The ten-band equaliser on the main mix, with the band meters of the program's analyser.
#include <atomic>
#include <cstdint>

namespace zel {

constexpr int32_t kMasterEqBands = 10;
constexpr int32_t kMasterEqMaxStages = 8;
constexpr int32_t kMasterMeterRows = 8;

// What the master equaliser takes from the options for one block.
struct MasterEqSettings {
  int32_t stages = 4;          // 8 with EqDbRange
  int32_t analyzerStyle = 0;   // meters move for 1, 2 and 3
  bool peakHold = false;       // AnalyzerPeakHold: meters fall faster
  static MasterEqSettings fromOptions();
};

class MasterEqualiser {
 public:
  static MasterEqualiser& global();
  MasterEqualiser();

  // Processes count interleaved stereo frames of the main mix in place. Mixer thread only.
  void process(float* frames, int32_t count, const MasterEqSettings& settings);
  // Filter state and current gains to zero: every band then rises to its target at 0.001 per
  // frame.
  void reset();
  void resetMeters();

  // band 0..9, gain in units where 6 doubles the amplitude, clamped to -24..24. -1 for another
  // band or a gain that is not a number. Any thread.
  int32_t setGain(int32_t band, float gain);
  float targetGain(int32_t band) const;
  float currentGain(int32_t band) const;

  // Meter rows for the analyser display, oldest first: row 7 holds the current level and hold.
  void readMeters(float level[kMasterMeterRows][kMasterEqBands],
                  float hold[kMasterMeterRows][kMasterEqBands]) const;

 private:
  void setStages(int32_t stages);
  template <int Stages>
  void run(float* frames, int32_t count, const float* target, float* gain, float* peak);

  int32_t stages_ = 0;
  float coeff_[kMasterEqBands] = {};
  float filter_[kMasterEqMaxStages][kMasterEqBands][2] = {};
  float current_[kMasterEqBands] = {};
  std::atomic<float> target_[kMasterEqBands];
  std::atomic<float> currentShown_[kMasterEqBands];
  std::atomic<float> level_[kMasterMeterRows][kMasterEqBands];
  std::atomic<float> hold_[kMasterMeterRows][kMasterEqBands];
};

// The master equaliser as the mixer calls it, with the options of this block: a null buffer or a
// count of 0 resets it.
void MasterEq(float* frames, int32_t count);

// Tests: the equaliser runs on 4-wide vectors even where the processor has wider ones.
void useMasterEqPortablePathForTesting(bool on);

}  // namespace zel
