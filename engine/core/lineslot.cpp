/*
 * Puts a line slot's playback state back to its starting values, so the next song inherits nothing
 * from the last.
 */
#include "engine/core/lineslot.h"

void LineSlot::reset() {
  // Only forgets the pointer; freeing the ring is the caller's work.
  ring = nullptr;
  readIndex = 0;
  writeIndex = 0;
  ringSize = 0;
  endFade = 0;
  flush = 0;
  played = 0;
  playing = 0;
  duckGain = 1.0f;
  resumeGain = 1.0f;
  syncBlock = 0;
  // Volumes start at 0, so the slot stays silent until one is set.
  targetVolume = 0.0f;
  volume = 0.0f;
  cueVolume = 0.0f;
  targetPitch = 1000;
  pitch = 1000;
  pan = 0;
  processingMode = 0;
  cue = 0;
  for (int i = 0; i < 8; ++i) levelLeft[i] = levelRight[i] = 0.0f;
  feedRunning = 0;
  stopEvent.reset();
  channels = 0;
  rate = 0;
  totalFrames = 0;
  endOfStream = 0;
  record = nullptr;
  tempoVocoder.clear();
  keyVocoder.clear();
  speedResampler.clear();
  lineEq.clear();
  for (auto& g : eqGains) g = 0.0f;
  drainLeft = 0;
  dspMode = 0;
  tailFadeEnd = 0;
  tailFadeCount = 0;
  readyPending = 0;
  // feedHung stays: only the thread that hung may clear it.
}
