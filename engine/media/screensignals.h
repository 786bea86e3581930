#pragma once
// The karaoke screen's event words. Any thread may set them; the screen thread acts on them at its
// next frame and clears VideoPlayState and ScreenDirty after each frame.
#include <atomic>
#include <cstdint>

namespace zel {

struct ScreenSignals {
  // Non-zero ends the frame wait at once and redraws every overlay; the value says who set it
  // (6 layout handed over, 7 layout applied, 8 layout loaded, ...).
  std::atomic<int32_t> videoPlayState{0};
  // Non-zero: the CD+G layer is redrawn this frame (a counter, so writers add to it).
  std::atomic<int32_t> screenDirty{0};
  // Non-zero: CD+G decoding restarts from packet 0 at the next frame.
  std::atomic<int32_t> decoderReset{0};
};

inline ScreenSignals& screenSignals() {
  static ScreenSignals s;
  return s;
}

}  // namespace zel
