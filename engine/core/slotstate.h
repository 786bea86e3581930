#pragma once
// The signal-processing state a line's slot keeps between blocks: the two phase vocoders, the
// speed resampler's memory and the line equaliser. Plain data, so the slot (and the engine that
// owns every slot) can hold it without the processing code; the code that runs on it lives with
// the signal processing.
#include <atomic>
#include <cstdint>
#include <cstring>

namespace zel {

constexpr int32_t kVocoderFrame = 1024;    // analysis window and FFT size
// Input history: the analysis window plus as much again, so the dry signal can stay continuous
// while the vocoder engages at a faster tempo (it falls behind the window by up to N - 1,024).
constexpr int32_t kVocoderHistory = 2 * kVocoderFrame;

// Hops of spectra the key vocoder reads a tone's frequency from.
constexpr int32_t kKeyHops = 8;
// Most tones the key vocoder rebuilds per hop and channel.
constexpr int32_t kKeyTones = 40;

// What one phase vocoder keeps per line between blocks.
struct VocoderState {
  double phase;             // running phase offset theta, within -2 pi .. 2 pi
  int32_t counter;          // hops since the vocoder engaged; 0 idle
  int32_t dryLag;           // extra delay of the dry signal while engaging, in frames
  uint32_t historyPos;      // frames appended so far, modulo kVocoderHistory
  uint32_t accPos;          // start of the accumulator, modulo kVocoderFrame
  float history[2][kVocoderHistory];  // planar input; the newest kVocoderFrame are the window
  float acc[2][kVocoderFrame];        // overlap-add sum
  // The key vocoder's memory of the last kKeyHops hops, per channel: the spectra (re, im by bin,
  // newest at pastPos), whose turn from hop to hop gives each tone's true frequency, and the
  // phase turn each bin was given.
  float pastSpectra[2][kKeyHops][2][kVocoderFrame / 2];
  uint32_t pastPos;
  // The tones it rebuilt last hop, per channel: frequency (bins) and the phase turn each was given,
  // so a tone keeps its turn when it moves to another bin.
  int32_t toneCount[2];
  double toneW[2][kKeyTones];
  double toneTurn[2][kKeyTones];
  double turn[2][kVocoderFrame / 2];

  void clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};

// What one linear converter keeps between calls: the previous call's last input frame, and for
// the rate form the position of the next output frame past the block start, in units of 1/den
// input frames (den = outRate / gcd(inRate, outRate)).
struct ResamplerMemory {
  float last[2] = {0.0f, 0.0f};
  int64_t phase = 0;
  int64_t den = 0;
  void clear() { *this = ResamplerMemory{}; }
};

constexpr int32_t kLineEqBands = 5;
constexpr int32_t kLineEqStages = 4;
constexpr int32_t kEqMeterRows = 8;

// Per-line equaliser state.
struct LineEqState {
  float filter[kLineEqStages][kLineEqBands][2];  // stage, band, channel
  // Band meters: row 0 is the current value, older rows follow. Read by the line's display.
  std::atomic<float> meters[kEqMeterRows][kLineEqBands];

  void clear() {
    for (auto& st : filter)
      for (auto& b : st) b[0] = b[1] = 0.0f;
    for (auto& row : meters)
      for (auto& m : row) m.store(0.0f, std::memory_order_relaxed);
  }
};

}  // namespace zel
