#include "engine/mixer/blockmixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/core/options.h"
#include "engine/dsp/keyvocoder.h"
#include "engine/dsp/masterequaliser.h"
#include "engine/dsp/phasevocoder.h"
#include "engine/dsp/resampler.h"
#include "engine/dsp/tempovocoder.h"
#include "engine/mixer/masteroutput.h"
#include "engine/mixer/pluginhost.h"
#include "engine/mixer/previewoutput.h"
#include "engine/mixer/ringbuffer.h"

namespace zel {

namespace {

constexpr int32_t kLevelHistory = 8;
// Ten seconds of nothing: the equaliser's slowest tail and its band meters' held peaks are far
// below what a sample or a meter's row shows.
constexpr int32_t kEqualiserRestBlocks = 10 * kMainRate / kBlockFrames;
constexpr float kLineLevelFall = 0.95f;
// Following a video clock: beyond this drift (ms) the line is silent (audio ahead) or a whole
// block is dropped (audio behind) before the block is stretched.
constexpr int32_t kDriftGiveUpMs = 1500;
// The preview level control.
constexpr float kMaxLoud = 0.95f, kMaxFallFast = 0.98f;
constexpr float kMaxHigh = 0.8f, kMaxFallSlow = 0.998f;
constexpr float kMaxRise = 1.000025f;
constexpr float kMaxGainLow = 0.1f, kMaxGainHigh = 30.0f;

std::atomic<PlayerRateFn> g_playerRate{nullptr};
std::atomic<InsideLineHook> g_insideHook{nullptr};
std::atomic<void*> g_insideContext{nullptr};

std::unique_ptr<float[]> frames(int32_t n) { return std::unique_ptr<float[]>(new float[2 * n]()); }

// Frames a block reads while following a video clock, by the drift in milliseconds.
int32_t syncBlockFor(int32_t drift, int32_t current) {
  if (drift > 1000) return 512;
  if (drift > 250) return 832;
  if (drift > 100) return 960;
  if (drift < -1000) return 2048;
  if (drift < -250) return 1344;
  if (drift < -100) return 1088;
  if (drift >= -9 && drift <= 9) return kBlockFrames;
  return current;
}

// The mixer takes audio from a line only while all of this holds.
bool audible(LineSlot& slot) {
  if (slot.playing.load(std::memory_order_seq_cst) == 0) return false;
  if (!slot.ring || slot.ringSize.load(std::memory_order_acquire) <= 0) return false;
  const LineRecord* rec = slot.record.load(std::memory_order_acquire);
  if (!rec || ald(rec->state) == kZelLineTornDown || ald(rec->audioReady) == 0) return false;
  return LineBufferFill(&slot) > 0;
}

void zero(float* f, int32_t frames) { std::fill(f, f + 2 * frames, 0.0f); }

}  // namespace

void setPlayerRateFunction(PlayerRateFn f) { g_playerRate.store(f, std::memory_order_release); }

void setInsideLineHook(InsideLineHook hook, void* context) {
  g_insideContext.store(context, std::memory_order_relaxed);
  g_insideHook.store(hook, std::memory_order_release);
}

MixSettings MixSettings::fromOptions() {
  MixSettings s;
  s.overlap = vocoderOverlap(option(&EngineOptions::FftOverlap));
  s.cueMode = option(&EngineOptions::CueMode);
  s.previewMaximize = option(&EngineOptions::PreviewMaximize) != 0;
  s.previewDeviceAutoOff = option(&EngineOptions::PreviewDeviceAutoOff) != 0;
  s.agcMode = option(&EngineOptions::AgcMode);
  s.previewMono = option(&EngineOptions::PreviewMono) != 0;
  s.peakHold = option(&EngineOptions::AnalyzerPeakHold) != 0;
  s.masterMono = option(&EngineOptions::MasterMono) == kMasterMonoMagic;
  return s;
}

BlockMixer::BlockMixer(bool upscale48k)
    : upscale_(upscale48k),
      maxOut_(upscale48k ? resampleStreamMaxOut(kBlockFrames, kMainRate, kUpscaleRate)
                         : kBlockFrames),
      main_(frames(kBlockFrames)),
      preview_(frames(kBlockFrames)),
      main48_(frames(maxOut_)),
      preview48_(frames(maxOut_)),
      work_(frames(kLineWorkFrames)),
      line_(frames(kBlockFrames)),
      keyed_(frames(kBlockFrames)),
      scratch_(frames(kBlockFrames)) {}

BlockMixer::~BlockMixer() = default;

void BlockMixer::reset() {
  MasterEq(nullptr, 0);
  MasterEqualiser::global().resetMeters();
  MasterOutput::global().resetMeters();
  ResampleLinearStream(kResamplerMainMix48k, nullptr, 0, nullptr, 0, 0, 0);
  ResampleLinearStream(kResamplerPreviewMix48k, nullptr, 0, nullptr, 0, 0, 0);
  previewGain_ = 1.0f;
}

int32_t BlockMixer::followVideoClock(LineSlot& slot, int32_t drift, int32_t overlap, int32_t mode) {
  int32_t sb = slot.syncBlock.load(std::memory_order_relaxed);
  if (sb <= 0) sb = kBlockFrames;
  if (drift > kDriftGiveUpMs) {
    zero(line_.get(), kBlockFrames);
    return 0;
  }
  if (drift < -kDriftGiveUpMs) {
    // Far behind the picture: a block is dropped, which takes the drift that much closer to 0.
    const int32_t dropped = LineBufferRead(&slot, scratch_.get(), kBlockFrames);
    if (dropped > 0) drift += dropped * 1000 / kMainRate;
  }
  sb = syncBlockFor(drift, sb);
  slot.syncBlock.store(sb, std::memory_order_relaxed);
  const int32_t got = LineBufferReadPadded(&slot, work_.get(), sb);
  if (PhaseVocoderB(&slot, work_.get(), line_.get(), sb, overlap) < 0) {
    zero(line_.get(), kBlockFrames);
    return -1;
  }
  if (mode == 2) {
    if (PhaseVocoderA(&slot, line_.get(), keyed_.get(), overlap) < 0) zero(keyed_.get(), kBlockFrames);
    std::copy(keyed_.get(), keyed_.get() + 2 * kBlockFrames, line_.get());
  }
  return got;
}

void BlockMixer::mixLine(LineSlot& slot, int32_t line, const MixSettings& s, bool cueActive) {
  // The pitch moves towards its target a step per block.
  int32_t pitch = slot.pitch.load(std::memory_order_relaxed);
  const int32_t target = slot.targetPitch.load(std::memory_order_relaxed);
  if (pitch != target) {
    const int32_t d = target - pitch;
    const int32_t a = d < 0 ? -d : d;
    if (a < kPitchMinStep) {
      pitch = target;
    } else {
      const int32_t step = std::max(a / 5, kPitchMinStep);
      pitch += d > 0 ? step : -step;
    }
    slot.pitch.store(pitch, std::memory_order_relaxed);
  }

  // Pitch 0 holds the line where it is, silent, whatever feeds it. The player is not asked: to it
  // a pitch of 0 is the drift query, not a rate.
  int32_t drift = 0;
  if (pitch != 0 && slot.flush.load(std::memory_order_acquire) == 0) {
    if (PlayerRateFn f = g_playerRate.load(std::memory_order_acquire)) drift = f(line, pitch);
  }
  if (drift != 0) {
    followVideoClock(slot, drift, s.overlap, slot.processingMode.load(std::memory_order_relaxed));
  } else {
    processLineBlock(slot, LineBlock{s.overlap, work_.get()}, line_.get());
  }

  const int32_t pan = slot.pan.load(std::memory_order_relaxed);
  const float gainLeft = pan > 0 ? 1.0f - static_cast<float>(pan) * 0.01f : 1.0f;
  const float gainRight = pan < 0 ? 1.0f + static_cast<float>(pan) * 0.01f : 1.0f;
  float volume = slot.volume.load(std::memory_order_relaxed);
  const float targetVolume = slot.targetVolume.load(std::memory_order_relaxed);
  const float cueVolume = slot.cueVolume.load(std::memory_order_relaxed);
  const bool cue = cueActive && slot.cue.load(std::memory_order_relaxed) != 0;
  float peakLeft = slot.levelLeft[kLevelHistory - 1].load(std::memory_order_relaxed);
  float peakRight = slot.levelRight[kLevelHistory - 1].load(std::memory_order_relaxed);
  const float* in = line_.get();
  float* main = main_.get();
  float* preview = preview_.get();
  for (int32_t i = 0; i < kBlockFrames; ++i) {
    // Linear steps, and the target itself once within a step: a line faded to nothing is
    // silent, not left a step short of it.
    if (volume < targetVolume - kVolumeStep) volume += kVolumeStep;
    else if (volume > targetVolume + kVolumeStep) volume -= kVolumeStep;
    else volume = targetVolume;
    const float l = in[2 * i], r = in[2 * i + 1];
    if (cue) {
      preview[2 * i] += l * cueVolume;
      preview[2 * i + 1] += r * cueVolume;
    }
    const float ml = l * gainLeft * volume, mr = r * gainRight * volume;
    main[2 * i] += ml;
    main[2 * i + 1] += mr;
    peakLeft = std::max(peakLeft, std::fabs(ml));
    peakRight = std::max(peakRight, std::fabs(mr));
  }
  slot.volume.store(volume, std::memory_order_relaxed);
  slot.levelLeft[kLevelHistory - 1].store(peakLeft, std::memory_order_relaxed);
  slot.levelRight[kLevelHistory - 1].store(peakRight, std::memory_order_relaxed);
}

void BlockMixer::maximisePreview() {
  float g = previewGain_;
  float* f = preview_.get();
  for (int32_t i = 0; i < kBlockFrames; ++i) {
    const float p = std::max(std::fabs(f[2 * i]), std::fabs(f[2 * i + 1])) * g;
    if (p > kMaxLoud) g *= kMaxFallFast;
    else if (p > kMaxHigh) g *= kMaxFallSlow;
    else g *= kMaxRise;
    g = std::clamp(g, kMaxGainLow, kMaxGainHigh);
    f[2 * i] *= g;
    f[2 * i + 1] *= g;
  }
  previewGain_ = g;
}

bool BlockMixer::equaliserAtRest(bool mixedSomething) {
  silentBlocks_ = mixedSomething ? 0 : std::min(silentBlocks_ + 1, kEqualiserRestBlocks);
  const MasterEqualiser& eq = MasterEqualiser::global();
  bool still = true;
  for (int32_t j = 0; j < kMasterEqBands; ++j) {
    const float g = eq.currentGain(j), t = eq.targetGain(j);
    still = still && g == restGains_[j] && t == restTargets_[j];
    restGains_[j] = g;
    restTargets_[j] = t;
  }
  return still && silentBlocks_ >= kEqualiserRestBlocks;
}

int32_t BlockMixer::mix(const MixSettings& s, const PreviewTarget& preview, int32_t* keep,
                        int16_t* primary) {
  zero(main_.get(), kBlockFrames);
  zero(preview_.get(), kBlockFrames);
  const InsideLineHook hook = g_insideHook.load(std::memory_order_acquire);
  bool mixed = false;
  for (int32_t line = 0; line < kZelMixedLines; ++line) {
    LineSlot& slot = engine().slot(line);
    if (slot.cue.load(std::memory_order_relaxed) && slot.playing.load(std::memory_order_relaxed))
      *keep = kPreviewKeep;
    for (auto* h : {slot.levelLeft, slot.levelRight}) {
      for (int32_t i = 0; i + 1 < kLevelHistory; ++i)
        h[i].store(h[i + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
      h[kLevelHistory - 1].store(h[kLevelHistory - 1].load(std::memory_order_relaxed) * kLineLevelFall,
                                 std::memory_order_relaxed);
    }
    // Inside the line from here: a caller that cleared `playing` and then sees mixerInside 0
    // knows this pass either saw `playing` clear or has finished with the ring.
    slot.mixerInside.store(1, std::memory_order_seq_cst);
    if (audible(slot)) {
      if (hook) hook(line, g_insideContext.load(std::memory_order_relaxed));
      mixLine(slot, line, s, preview.active);
      mixed = true;
    }
    slot.mixerInside.store(0, std::memory_order_seq_cst);
  }

  // The gain control's plug-ins may still be sounding out what they were given.
  if (s.agcMode == 1) {
    ProcessPlugins(main_.get());
    mixed = mixed || std::any_of(main_.get(), main_.get() + 2 * kBlockFrames,
                                 [](float v) { return v != 0.0f; });
  }
  MasterOutput& master = MasterOutput::global();
  // At rest, silence goes through as silence: what the equaliser would make of it is below the
  // last bit of a sample.
  const bool eqAtRest = equaliserAtRest(mixed);
  // Nothing sounds: the main mix is silence whatever its levels, so only their ramps move on.
  const bool silent = !mixed && eqAtRest;
  if (silent) master.rampLevels(kBlockFrames);
  else master.applyLevels(main_.get(), kBlockFrames, s.masterMono);
  if (!eqAtRest) MasterEq(main_.get(), kBlockFrames);
  if (preview.active && s.previewMaximize) maximisePreview();
  master.decayMeters(s.peakHold);

  const float* outMain = main_.get();
  const float* outPreview = preview_.get();
  int32_t n = kBlockFrames;
  // The 48 kHz stream may still be sounding out the last frame before the silence.
  const ResamplerMemory* tail = resamplerMemory(kResamplerMainMix48k);
  const bool silentOut = silent && (!upscale_ || (tail->last[0] == 0.0f && tail->last[1] == 0.0f));
  if (upscale_) {
    n = (silent ? ResampleSilenceStream : ResampleLinearStream)(
        kResamplerMainMix48k, main_.get(), kBlockFrames, main48_.get(), maxOut_, kMainRate,
        kUpscaleRate);
    // The preview's stream runs whenever there is a preview device, so both stay in step.
    if (preview.wanted)
      ResampleLinearStream(kResamplerPreviewMix48k, preview_.get(), kBlockFrames,
                           preview48_.get(), maxOut_, kMainRate, kUpscaleRate);
    outMain = main48_.get();
    outPreview = preview48_.get();
    if (n < 1) n = 1;  // never: the buffers hold the most a block can give
  }
  if (silentOut)
    master.convertSilence(n, primary);
  else
    master.convertMain(outMain, n, primary);
  if (preview.active && preview.out) {
    const float monitor = master.monitorVolume();
    MasterOutput::convertPreview(outPreview, n, monitor, s.previewMono, preview.out);
    if (s.cueMode) MasterOutput::carryMainOnPreview(preview.out, primary, n, monitor, s.cueMode);
  }
  return n;
}

}  // namespace zel
