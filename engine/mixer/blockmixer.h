#pragma once
// One block of the mix, from the lines' rings to 16-bit frames: each line's speed, tempo or key
// processing, its volume, pan and cue, the plug-in chain, the master levels, mono and equaliser,
// the preview level control, the meters and the conversion (at 48 kHz after resampling).
//
// Runs on the mixer thread; every buffer is allocated when it is made, so a block allocates,
// locks and waits for nothing.
#include <cstdint>
#include <memory>

#include "engine/dsp/masterequaliser.h"
#include "engine/mixer/lineprocessor.h"

struct LineSlot;

namespace zel {

constexpr int32_t kMainRate = 44100;
constexpr int32_t kUpscaleRate = 48000;

// Per-line pitch ramp: steps of max(|difference| / 5, 15) per mille, a snap when closer than 15.
constexpr int32_t kPitchMinStep = 15;
// Per-frame volume ramp step.
constexpr float kVolumeStep = 0.00125f;

// What one block takes from the options (read once per block).
struct MixSettings {
  int32_t overlap = 16;        // vocoder hops, from FftOverlap
  int32_t cueMode = 0;
  bool previewMaximize = false;
  bool previewDeviceAutoOff = false;
  int32_t agcMode = 0;         // 1 runs the plug-in chain
  bool previewMono = false;
  bool peakHold = false;       // AnalyzerPeakHold
  bool masterMono = false;     // MasterMono == 1975
  static MixSettings fromOptions();
};

// Where a block's preview goes.
struct PreviewTarget {
  bool wanted = false;   // a preview device is configured (its 48 kHz stream must stay in step)
  bool active = false;   // it is open: the cue mix and its conversion are made
  int16_t* out = nullptr;
};

// The player slot's answer whether a line must follow its video clock (0 no, else the drift in
// milliseconds, positive when the audio is ahead). Registered by the media player; until then no
// line follows a video clock.
using PlayerRateFn = int32_t (*)(int32_t lineNumber, int32_t perMille);
void setPlayerRateFunction(PlayerRateFn f);

// Called, when set, while the mixer is inside a playing line (for tests of the hand-over).
using InsideLineHook = void (*)(int32_t lineNumber, void* context);
void setInsideLineHook(InsideLineHook hook, void* context);

class BlockMixer {
 public:
  // Throws std::bad_alloc when the buffers cannot be had.
  explicit BlockMixer(bool upscale48k);
  ~BlockMixer();

  bool upscale48k() const { return upscale_; }
  int32_t sampleRate() const { return upscale_ ? kUpscaleRate : kMainRate; }
  // Most frames one output block carries.
  int32_t maxOutputFrames() const { return maxOut_; }

  // Back to the start: master equaliser, meters and both 48 kHz streams.
  void reset();

  // Mixes one block into `primary` (maxOutputFrames() frames of room) and, when the preview is
  // active, `preview.out`. `keep` comes in as the block's preview countdown and leaves raised to
  // kPreviewKeep when a cued line played. Returns the frames of the output block.
  int32_t mix(const MixSettings& s, const PreviewTarget& preview, int32_t* keep, int16_t* primary);

  // The frames of the main mix after the master section (float, at 44.1 kHz), for tests.
  const float* mainMix() const { return main_.get(); }

 private:
  void mixLine(LineSlot& slot, int32_t line, const MixSettings& s, bool cueActive);
  int32_t followVideoClock(LineSlot& slot, int32_t drift, int32_t overlap, int32_t mode);
  void maximisePreview();
  // The master equaliser has nothing left to do: nothing was mixed for long enough that its
  // tails and band meters have died away, and its gains have stopped moving.
  bool equaliserAtRest(bool mixedSomething);

  bool upscale_;
  int32_t maxOut_;
  std::unique_ptr<float[]> main_, preview_;      // kBlockFrames frames each
  std::unique_ptr<float[]> main48_, preview48_;  // maxOut_ frames each (48 kHz)
  std::unique_ptr<float[]> work_;                // kLineWorkFrames frames
  std::unique_ptr<float[]> line_, keyed_;        // kBlockFrames frames each
  std::unique_ptr<float[]> scratch_;             // kBlockFrames frames, read and dropped
  float previewGain_ = 1.0f;                     // the preview level control's gain
  int32_t silentBlocks_ = 0;                     // blocks in a row with nothing mixed
  // The equaliser's gains and the gains it was asked for, one block ago.
  float restGains_[kMasterEqBands] = {}, restTargets_[kMasterEqBands] = {};
};

}  // namespace zel
