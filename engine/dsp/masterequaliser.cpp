/*
 * Splits the main mix into ten bands with cascades of one-pole low-passes, takes each band as the
 * difference of two neighbouring cascades, weights it with its gain and adds the bands up again.
 * MasterEq enters per block: process picks the stage count, copies the targets, runs runBands at
 * the widest supported vector width, then publishes gains and meters. Filter states, factors and
 * working gains are plain members for the processing thread alone; other threads meet it only
 * through relaxed atomics. A gain set from outside is a target, which the working gain approaches
 * frame by frame.
 */
#include "engine/dsp/masterequaliser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/options.h"
#include "engine/dsp/lanes.h"

namespace zel {

namespace {

// One-pole factors of the band cascades, lowest band first.
constexpr float kCoefficients[kMasterEqBands] = {0.01421f,  0.028715f, 0.055472f, 0.115772f,
                                                 0.199592f, 0.356858f, 0.554702f, 0.754692f,
                                                 0.910413f, 1.0f};
// Input samples smaller than this are raised to it, and it is added to each output sample.
constexpr float kFloor = 1e-8f;
// At this rate a rise from 0 to unity takes about 1,000 frames.
constexpr float kGainStep = 0.001f;  // per frame
// 24 units are four doublings, so the amplitude factor stays within 1/16 to 16.
constexpr float kMaxGainUnits = 24.0f;

}  // namespace

MasterEqSettings MasterEqSettings::fromOptions() {
  MasterEqSettings s;
  s.stages = option(&EngineOptions::EqDbRange) ? 8 : 4;
  s.analyzerStyle = option(&EngineOptions::AnalyzerStyle);
  s.peakHold = option(&EngineOptions::AnalyzerPeakHold) != 0;
  return s;
}

MasterEqualiser& MasterEqualiser::global() {
  static MasterEqualiser* eq = new MasterEqualiser;  // outlives the mixer thread at exit
  return *eq;
}

MasterEqualiser::MasterEqualiser() {
  // Unity until the program sets its bands: a program that sets none still hears the mix.
  for (auto& t : target_) t.store(1.0f, std::memory_order_relaxed);
  for (auto& c : currentShown_) c.store(0.0f, std::memory_order_relaxed);
  resetMeters();
  // Fills coeff_ before the first block; the filters and working gains start at zero, so the first
  // block fades in.
  setStages(4);
}

// With eight stages each factor is raised to 0.8, which enlarges those below 1 (0.115772 becomes
// about 0.178) and so offsets part of the added smoothing. The top factor stays 1, so the bands
// still add up to the input.
void MasterEqualiser::setStages(int32_t stages) {
  stages_ = stages;
  for (int32_t j = 0; j < kMasterEqBands; ++j)
    coeff_[j] = stages == 8 ? std::pow(kCoefficients[j], 0.8f) : kCoefficients[j];
}

// Targets and meters are left alone, so the bands come back to the gains already set.
void MasterEqualiser::reset() {
  for (auto& st : filter_)
    for (auto& b : st) b[0] = b[1] = 0.0f;
  for (int32_t j = 0; j < kMasterEqBands; ++j) {
    current_[j] = 0.0f;
    currentShown_[j].store(0.0f, std::memory_order_relaxed);
  }
}

void MasterEqualiser::resetMeters() {
  for (int32_t r = 0; r < kMasterMeterRows; ++r)
    for (int32_t j = 0; j < kMasterEqBands; ++j) {
      level_[r][j].store(0.0f, std::memory_order_relaxed);
      hold_[r][j].store(0.0f, std::memory_order_relaxed);
    }
}

int32_t MasterEqualiser::setGain(int32_t band, float gain) {
  // NaN has to be caught here, because clamp would let it through.
  if (band < 0 || band >= kMasterEqBands || std::isnan(gain)) return -1;
  gain = std::clamp(gain, -kMaxGainUnits, kMaxGainUnits);
  static const float kSixthRootOfTwo = std::pow(2.0f, 1.0f / 6.0f);
  // 6 units give 2, 0 gives 1 and -6 gives 0.5.
  target_[band].store(std::pow(kSixthRootOfTwo, gain), std::memory_order_relaxed);
  return 0;
}

float MasterEqualiser::targetGain(int32_t band) const {
  // 0 marks a band out of range; setGain stores nothing below 1/16.
  return band >= 0 && band < kMasterEqBands ? target_[band].load(std::memory_order_relaxed) : 0.0f;
}

// Reads the copy published after the last block, since current_ itself is not atomic; 0 also
// appears after a reset.
float MasterEqualiser::currentGain(int32_t band) const {
  return band >= 0 && band < kMasterEqBands ? currentShown_[band].load(std::memory_order_relaxed)
                                            : 0.0f;
}

namespace {

// All twenty cascades (10 bands x 2 channels) run side by side, kept in registers: lane
// ch * 10 + band of W-wide vectors (lanes past the twentieth carry zeros and are dropped). Each
// lane does exactly the one-pole arithmetic, and each band's difference, peak and weighting is
// done lane by lane too, so every width gives the same samples; only the sum over the bands runs
// band by band, in their order.
template <int Stages, int W>
[[gnu::always_inline]] inline void runBands(float* frames, int32_t count, const float* coeff,
                                            float (*filter)[kMasterEqBands][2], const float* target,
                                            float* gain, float* peak) {
  using vf = typename Lanes<W>::Floats;
  using vi = typename Lanes<W>::Ints;
  constexpr int32_t kLanes = 2 * kMasterEqBands;
  // Rounded up: five vectors for W = 4, three for W = 8 with four spare lanes.
  constexpr int32_t kVecs = (kLanes + W - 1) / W;
  vf c[kVecs], st[Stages][kVecs], g[kVecs], t[kVecs], pk[kVecs];
  vi left[kVecs], lowest[kVecs], magnitude;
  for (int32_t l = 0; l < W; ++l) magnitude[l] = 0x7fffffff;
  for (int32_t l = 0; l < kVecs * W; ++l) {
    const bool used = l < kLanes;
    // Lane 13, for example, is band 3 of the right channel.
    const int32_t band = l % kMasterEqBands;
    c[l / W][l % W] = used ? coeff[band] : 0.0f;
    g[l / W][l % W] = used ? gain[band] : 0.0f;
    t[l / W][l % W] = used ? target[band] : 0.0f;
    pk[l / W][l % W] = 0.0f;
    // Masks are -1 (all bits set) for true, as the vector selects below expect.
    left[l / W][l % W] = l < kMasterEqBands ? -1 : 0;
    lowest[l / W][l % W] = band == 0 ? -1 : 0;
    for (int32_t k = 0; k < Stages; ++k)
      st[k][l / W][l % W] = used ? filter[k][band][l / kMasterEqBands] : 0.0f;
  }
  // The gains move only while one is farther from its target than a step.
  bool ramping = false;
  // One test per block is enough: targets are fixed for its length and gains only move closer, so
  // settled gains stay settled.
  for (int32_t j = 0; j < kMasterEqBands; ++j)
    ramping = ramping || target[j] > gain[j] + kGainStep || target[j] < gain[j] - kGainStep;
  for (int32_t i = 0; i < count; ++i) {
    if (ramping) {
      // Moves by the step while farther away than that; it does not snap.
#pragma GCC unroll 5
      for (int32_t q = 0; q < kVecs; ++q) {
        const vf up = g[q] + kGainStep, down = g[q] - kGainStep;
        // The step is taken only when the target lies beyond it, so a gain never overshoots and
        // comes to rest within 0.001 of its target.
        g[q] = t[q] > up ? up : t[q] < down ? down : g[q];
      }
    }
    float* f = frames + 2 * i;
    for (int32_t ch = 0; ch < 2; ++ch)
      if (std::fabs(f[ch]) < kFloor) f[ch] = kFloor;
    const vf L = vf{} + f[0], R = vf{} + f[1];
#pragma GCC unroll 5
    for (int32_t q = 0; q < kVecs; ++q) {
      const vf x = left[q] ? L : R;
      // Each stage passes its freshly updated state to the next within the same frame.
      vf v = st[0][q] += (x - st[0][q]) * c[q];
#pragma GCC unroll 8
      for (int32_t k = 1; k < Stages; ++k) v = st[k][q] += (v - st[k][q]) * c[q];
    }
    // Each band is its cascade less the one below it (nothing below the lowest).
    float shifted[kVecs * W + 1];
    // Storing the cascades one float later lets an unaligned load fetch each lane's lower
    // neighbour: with W = 4, vector 1 reads lanes 3 to 6 for lanes 4 to 7.
    shifted[0] = 0.0f;
    std::memcpy(shifted + 1, st[Stages - 1], sizeof(vf) * kVecs);
    float weighted[kVecs * W];
#pragma GCC unroll 5
    for (int32_t q = 0; q < kVecs; ++q) {
      vf below;
      std::memcpy(&below, shifted + q * W, sizeof below);
      // Without this mask the right channel's lowest band (lane 10) would subtract the left
      // channel's top band (lane 9).
      below = lowest[q] ? vf{} : below;
      const vf band = st[Stages - 1][q] - below;
      // Clearing the sign bit gives the absolute value.
      const vf a = reinterpret_cast<vf>(reinterpret_cast<vi>(band) & magnitude);
      // The peak is taken before the gain; process brings the gain into the meter level
      // afterwards.
      pk[q] = pk[q] < a ? a : pk[q];
      const vf w = g[q] * band;
      std::memcpy(weighted + q * W, &w, sizeof w);
    }
    for (int32_t ch = 0; ch < 2; ++ch) {
      const float* w = weighted + ch * kMasterEqBands;
      float sum = 0.0f;
      for (int32_t j = 0; j < kMasterEqBands; ++j) sum += w[j];
      f[ch] = kFloor + sum;
    }
  }
  for (int32_t k = 0; k < Stages; ++k)
    for (int32_t l = 0; l < kLanes; ++l)
      filter[k][l % kMasterEqBands][l / kMasterEqBands] = st[k][l / W][l % W];
  for (int32_t j = 0; j < kMasterEqBands; ++j) {
    // The left lanes suffice, as both channels' gains start equal and move alike.
    gain[j] = g[j / W][j % W];
    const float a = pk[j / W][j % W], b = pk[(j + kMasterEqBands) / W][(j + kMasterEqBands) % W];
    peak[j] = std::max(peak[j], std::max(a, b));
  }
}

using BandsFn = void (*)(float*, int32_t, const float*, float (*)[kMasterEqBands][2],
                         const float*, float*, float*);

template <int Stages>
void runPortable(float* frames, int32_t count, const float* coeff,
                 float (*filter)[kMasterEqBands][2], const float* target, float* gain,
                 float* peak) {
  runBands<Stages, 4>(frames, count, coeff, filter, target, gain, peak);
}

// Eight lanes a vector: three vectors a stage instead of five. No fused multiply-add, so the
// samples stay those of the portable path.
template <int Stages>
__attribute__((target("avx2"))) void runAvx2(float* frames, int32_t count, const float* coeff,
                                              float (*filter)[kMasterEqBands][2],
                                              const float* target, float* gain, float* peak) {
  // runBands must be inlined here for its body to be compiled for AVX2.
  runBands<Stages, 8>(frames, count, coeff, filter, target, gain, peak);
}

std::atomic<bool> g_portableOnly{false};

template <int Stages>
BandsFn bandsFor() {
  // The processor is asked once per stage count, while the test switch is read on each call.
  static const BandsFn f = __builtin_cpu_supports("avx2") ? runAvx2<Stages> : runPortable<Stages>;
  return g_portableOnly.load(std::memory_order_relaxed) ? runPortable<Stages> : f;
}

}  // namespace

void useMasterEqPortablePathForTesting(bool on) { g_portableOnly.store(on); }

template <int Stages>
void MasterEqualiser::run(float* frames, int32_t count, const float* target, float* gain,
                          float* peak) {
  bandsFor<Stages>()(frames, count, coeff_, filter_, target, gain, peak);
}

void MasterEqualiser::process(float* frames, int32_t count, const MasterEqSettings& settings) {
  if (!frames || count <= 0) {
    reset();
    return;
  }
  // Any value but 8 means 4, the only two instantiations.
  const int32_t stages = settings.stages == 8 ? 8 : 4;
  if (stages != stages_) setStages(stages);

  float target[kMasterEqBands], gain[kMasterEqBands], peak[kMasterEqBands] = {};
  // Copied once, so a setGain during the block takes effect in the next one.
  for (int32_t j = 0; j < kMasterEqBands; ++j) {
    target[j] = target_[j].load(std::memory_order_relaxed);
    gain[j] = current_[j];
  }
  if (stages == 8) run<8>(frames, count, target, gain, peak);
  else run<4>(frames, count, target, gain, peak);
  for (int32_t j = 0; j < kMasterEqBands; ++j) {
    current_[j] = gain[j];
    currentShown_[j].store(gain[j], std::memory_order_relaxed);
  }

  if (settings.analyzerStyle >= 1 && settings.analyzerStyle <= 3) {
    // The fall factors apply per call, not per frame, so the block length sets how fast the meters
    // drop.
    const float fall = settings.peakHold ? 0.92f : 0.95f;
    for (int32_t j = 0; j < kMasterEqBands; ++j) {
      const float prevLevel = level_[kMasterMeterRows - 1][j].load(std::memory_order_relaxed);
      const float prevHold = hold_[kMasterMeterRows - 1][j].load(std::memory_order_relaxed);
      // Rows move towards 0 to free the last one for this block.
      for (int32_t r = 0; r + 1 < kMasterMeterRows; ++r) {
        level_[r][j].store(level_[r + 1][j].load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
        hold_[r][j].store(hold_[r + 1][j].load(std::memory_order_relaxed),
                          std::memory_order_relaxed);
      }
      // Unity gain shows 0.9 of the peak: a peak of 0.5 gives 0.45, and a previous level of 0.6
      // falling by 0.95 still shows 0.57.
      const float level = (gain[j] * 0.4f + 0.5f) * peak[j];
      level_[kMasterMeterRows - 1][j].store(std::max(level, prevLevel * fall),
                                            std::memory_order_relaxed);
      hold_[kMasterMeterRows - 1][j].store(std::max(level, prevHold * 0.98f),
                                           std::memory_order_relaxed);
    }
  }
}

void MasterEqualiser::readMeters(float level[kMasterMeterRows][kMasterEqBands],
                                 float hold[kMasterMeterRows][kMasterEqBands]) const {
  for (int32_t r = 0; r < kMasterMeterRows; ++r)
    for (int32_t j = 0; j < kMasterEqBands; ++j) {
      level[r][j] = level_[r][j].load(std::memory_order_relaxed);
      hold[r][j] = hold_[r][j].load(std::memory_order_relaxed);
    }
}

void MasterEq(float* frames, int32_t count) {
  // Options are read afresh for each block, so a change applies from the next call.
  MasterEqualiser::global().process(frames, count, MasterEqSettings::fromOptions());
}

}  // namespace zel
