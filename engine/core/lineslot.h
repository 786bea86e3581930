#pragma once
// The engine's private state of one line. One writer per field; fields another thread reads are
// atomics.
#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/core/slotstate.h"
#include "engine/zel_types.h"
#include "platform/core/sync.h"

struct LineSlot {
  // Ring of interleaved stereo float frames; empty when readIndex == writeIndex.
  float* ring = nullptr;
  std::atomic<int32_t> readIndex{0};
  std::atomic<int32_t> writeIndex{0};
  std::atomic<int32_t> ringSize{0};   // frames while open, 0 when closed
  std::atomic<int32_t> endFade{0};    // an end fade-out was ordered; the feed stops feeding
  std::atomic<int32_t> flush{0};      // > 0 fade-out of that many frames pending, -1 draining
  std::atomic<int32_t> played{0};     // frames consumed since the start of the song
  std::atomic<int32_t> playing{0};    // the mixer takes audio from the line
  std::atomic<float> duckGain{1.0f};
  std::atomic<float> resumeGain{1.0f};
  std::atomic<int32_t> syncBlock{0};  // frames per block while following a video clock
  std::atomic<float> targetVolume{0.0f};
  std::atomic<float> volume{0.0f};
  std::atomic<float> cueVolume{0.0f};
  std::atomic<int32_t> targetPitch{1000};  // per mille
  std::atomic<int32_t> pitch{1000};
  std::atomic<int32_t> pan{0};             // -100..100
  std::atomic<int32_t> processingMode{0};
  std::atomic<int32_t> cue{0};
  // Level history, oldest first; the last of each is the current peak. The mixer moves them each
  // block; the line's display reads them.
  std::atomic<float> levelLeft[8] = {};
  std::atomic<float> levelRight[8] = {};
  std::thread feedThread;
  std::atomic<int32_t> feedRunning{0};
  plat::SyncEvent stopEvent{true, false};  // set by the feed thread when it ends
  plat::WakeWord feedWake;  // ends the feed thread's nap early: a stop, the ring run dry
  std::atomic<int32_t> channels{0};
  std::atomic<int32_t> rate{0};
  std::atomic<int32_t> totalFrames{0};     // length in 44.1 kHz frames
  std::atomic<int32_t> endOfStream{0};
  std::atomic<LineRecord*> record{nullptr};

  // --- signal processing (the mixer thread's unless said) ---
  zel::VocoderState tempoVocoder{};
  zel::VocoderState keyVocoder{};
  zel::ResamplerMemory speedResampler;  // the speed resampler's last input frame
  zel::LineEqState lineEq{};
  // Line equaliser values, band gain 2^(value / 6); 0 is unity. Written by the transport and the
  // song settings.
  std::atomic<float> eqGains[zel::kLineEqBands]{};
  std::atomic<int32_t> drainLeft{0};  // frames of a fade-out still to play while flush is -1
  int32_t dspMode = 0;                // processing mode of the line's last block

  // --- transport and feed thread ---
  // The quiet end that the end scan found, faded by the mixer as it reads (never in the ring):
  // the frame j before ring index tailFadeEnd, 1 <= j < tailFadeCount, is scaled by
  // (j / tailFadeCount)^4. tailFadeCount 0 = no fade; it is written after tailFadeEnd.
  std::atomic<int32_t> tailFadeEnd{0};
  std::atomic<int32_t> tailFadeCount{0};
  // 1 from an open until the feed thread has reported the line ready: a rewound line (stop)
  // becomes ready again without a second report.
  std::atomic<int32_t> readyPending{0};
  // 1 while a feed thread that did not stop in time may still run; the thread clears it as the
  // last thing it does, and until then nothing may free the ring or reuse the slot.
  std::atomic<int32_t> feedHung{0};

  // --- mixer ---
  // 1 while the mixer works on this line's ring and processing state within a block. Only the
  // mixer writes it (reset() leaves it alone); see stopLineInMixer() in mixer.h.
  std::atomic<int32_t> mixerInside{0};

  // True while the slot holds an open song or a running feed thread.
  bool inUse() const {
    return ring != nullptr || feedRunning.load() != 0 || feedThread.joinable() || feedHung.load() != 0;
  }

  // Back to the state of a slot nothing has used (the ring must already be released).
  void reset();
};
