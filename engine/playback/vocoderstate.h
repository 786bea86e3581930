#pragma once
// What one phase vocoder keeps per line between blocks (in the line's slot).
#include <cstdint>
#include <cstring>

namespace zel {

constexpr int32_t kVocoderFrame = 1024;    // analysis window and FFT size
// Input history: the analysis window plus as much again, so the dry signal can stay continuous
// while the vocoder engages at a faster tempo (it falls behind the window by up to N - 1,024).
constexpr int32_t kVocoderHistory = 2 * kVocoderFrame;

struct VocoderState {
  double phase;             // running phase offset theta, within -2 pi .. 2 pi
  int32_t counter;          // hops since the vocoder engaged; 0 idle
  int32_t dryLag;           // extra delay of the dry signal while engaging, in frames
  uint32_t historyPos;      // frames appended so far, modulo kVocoderHistory
  uint32_t accPos;          // start of the accumulator, modulo kVocoderFrame
  float history[2][kVocoderHistory];  // planar input; the newest kVocoderFrame are the window
  float acc[2][kVocoderFrame];        // overlap-add sum

  void clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};

}  // namespace zel
