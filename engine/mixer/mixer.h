#pragma once
// The mixer thread: mixes the lines block by block and keeps the primary and the preview device
// fed, 8 blocks ahead of what is heard.
//
// The thread is paced by the primary device: it writes blocks as fast as the device frees them.
// Inside its loop it allocates nothing, takes no lock and waits for nothing but the device's
// next free block (polling with 1 ms sleeps). Errors it cannot return reach the program as
// posted ZM_ERROR_TEXT notices; the thread never waits for a box.
//
// Hand-over of a line's ring (the transport's side): the mixer works on a line only between
// setting the slot's mixerInside and clearing it again, and re-reads `playing` after setting it
// (both sequentially consistent). So once a caller has cleared `playing` and then seen
// mixerInside at 0, no pass of the mixer can touch that ring, its indices or its processing state
// until `playing` is set again. stopLineInMixer() is that handshake.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/mixer/masteroutput.h"

struct LineSlot;

namespace zel {

// How long stopLineInMixer() waits for the mixer to leave a line (sleeps of 1, 2, 3 ... ms).
constexpr int32_t kLineReleaseWaitMs = 500;

// Takes a line out of the mix: clears the slot's `playing`, then waits until the mixer is not
// inside the line. True when the caller may now rewind the ring's indices, clear the line's
// vocoder and equaliser state, or free the ring (until it sets `playing` again). Returns at once
// when the mixer is not inside the line (also when no mixer runs). False only when the mixer
// stayed inside the line for all of `maxWaitMs`: the caller must then leave the ring alone (a
// ring kept is a leak; a ring freed under the mixer is a crash).
bool stopLineInMixer(LineSlot& slot, int32_t maxWaitMs = kLineReleaseWaitMs);

// What the mixer did since it started, for tools and tests.
struct MixerCounters {
  int32_t audioState = 0;
  int32_t sampleRate = 0;
  bool previewOpen = false;
  uint64_t blocksMixed = 0;          // blocks the loop completed
  uint64_t primaryWrites = 0;        // primary writes tried
  uint64_t primaryBlocks = 0;        // primary blocks queued
  uint64_t previewBlocks = 0;        // preview blocks queued
  uint64_t primaryUnderrunFrames = 0;
};

class Mixer {
 public:
  static Mixer& instance();

  // zelStartAudio: starts the thread unless it runs and returns once it does. 0; -1 when an
  // earlier thread that was asked to stop has still not ended (two mixers never run at once).
  int32_t start();
  // zelKillAudio: asks the thread to stop and waits for it (about 5 s at most). 0.
  int32_t kill();
  // 0 stopped or asked to stop, 1 running, -1 the thread has ended.
  int32_t audioState() const { return state_.load(std::memory_order_acquire); }
  // Lines 0..24 whose slot is playing.
  int32_t playingLines() const;

  MixerCounters counters() const;
  // Any thread: the master meters, oldest first (level left, right, hold left, right).
  void readMasterMeters(float out[4][kMasterMeterHistory]) const {
    MasterOutput::global().readMeters(out);
  }

  // Tests: stops the thread and puts the mixer's state back to a fresh process's.
  void resetForTesting();

 private:
  Mixer() = default;
  void run();
  void finish();

  std::mutex control_;  // start and kill (program threads only; never the mixer)
  std::thread thread_;
  std::atomic<int32_t> state_{0};
  std::atomic<bool> ended_{true};
  std::atomic<int32_t> sampleRate_{0};
  std::atomic<bool> previewOpen_{false};
  std::atomic<uint64_t> blocksMixed_{0}, primaryWrites_{0}, primaryBlocks_{0}, previewBlocks_{0},
      underrun_{0};
};

}  // namespace zel
