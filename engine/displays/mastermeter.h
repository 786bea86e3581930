#pragma once
// The master meter of the main window: the master level bars with their held peaks and the
// ten-band spectrum of the master equaliser, 173 x 67, drawn by one thread about 30 times a
// second while an analyser style is chosen.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/zel_types.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr int kMasterMeterWidth = 173, kMasterMeterHeight = 67;
constexpr uint32_t kPeakHoldRgb = 0xF0F0F0;
constexpr int kMasterBands = 10;

// What one frame of the master meter reads: the second-oldest entries of the mixer's master meter
// histories and of the master equaliser's band meters, and the options.
struct MasterMeterView {
  float level[2] = {};
  float hold[2] = {};
  float band[kMasterBands] = {};
  float bandPeak[kMasterBands] = {};
  int32_t analyzerStyle = 0;
  bool peakHold = false;
  bool operator==(const MasterMeterView&) const = default;
};
MasterMeterView readMasterMeterView();

// A band's meter value: (int)(-80 log10(x) - 12 - 2 band), 384 - 12 - 2 band for x <= 0.
int32_t bandValue(float x, int band);

// What a frame shows: the rows each bar and held peak reach. Two views with the same rows draw
// the same pixels (the levels go on falling long after they fall below the first row).
struct MasterMeterRows {
  int32_t style = 0;
  bool peakHold = false;
  int32_t level[2] = {}, peak[2] = {};
  int32_t band[kMasterBands] = {}, bandPeak[kMasterBands] = {};
  bool operator==(const MasterMeterRows&) const = default;
};
MasterMeterRows masterMeterRows(const MasterMeterView& v);

class MasterMeterDrawing {
 public:
  // True when the style changed since the last frame: the surface was cleared, and the caller
  // clears the band meters' histories too.
  bool styleChanged(plat::Surface& s, int32_t style);
  void draw(plat::Surface& s, const MasterMeterView& v);

 private:
  int32_t lastStyle_ = -1;
};

// The thread body: draws until the master meter is stopped.
void MasterMeterThread(ZelDC target);

class MasterMeter {
 public:
  static MasterMeter& global();
  // Starts the thread drawing into `target` (0: draws without showing); a second start while it
  // runs changes nothing.
  void start(ZelDC target);
  // Asks the thread to end and waits up to `bound` for it; true when it has ended (or none ran).
  bool stop(std::chrono::milliseconds bound);
  bool running() const;

  // For the thread body.
  bool stopping() const { return stopping_.load(); }
  void pause(int32_t ms);
  ZelDC target() const { return target_.load(); }

 private:
  MasterMeter() = default;
  mutable std::mutex m_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<ZelDC> target_{0};
  std::mutex sleepM_;
  std::condition_variable wake_;
};

}  // namespace zel
