#pragma once
// The display thread of a deck line: about 30 frames a second while the line plays or its meter
// shows sound, else 10, each frame drawing the panel, the badge and the meter into the thread's
// own surfaces and handing them to the record's three drawing targets.
//
// The record's lcdRun is the thread's: 1 while it runs, -1 when the program asks it to end, and 0
// once it has ended, whatever ended it (the request, an unbound or torn-down line, no surfaces, or
// shut-down).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/displays/linepanel.h"
#include "engine/zel_types.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr int32_t kDisplayBusyMs = 33;
constexpr int32_t kDisplayIdleMs = 100;
constexpr float kMeterQuiet = 0.02f;  // a meter level above this counts as sound

// One line's surfaces and meter state, drawn frame by frame. A frame whose snapshot of the line is
// the one drawn last draws nothing; otherwise only the pieces that changed are drawn, and a target
// is handed only the part of its surface that changed since it was handed it last (a new target
// the whole surface).
class LineDisplayFrame {
 public:
  LineDisplayFrame();
  bool usable() const { return !panel_.isNull() && !badge_.isNull() && !meter_.isNull(); }
  // Draws one frame of the record and hands it to its targets; returns the milliseconds until the
  // next frame.
  int32_t draw(LineRecord& record);
  const plat::Surface& panel() const { return panel_; }
  const plat::Surface& badge() const { return badge_; }
  const plat::Surface& meter() const { return meter_; }

 private:
  plat::Surface panel_, badge_, meter_;
  PanelDrawer panelState_;
  BadgeDrawer badgeState_;
  LineMeter meterState_;
  std::optional<LineView> drawn_;
  QRect changed_[3];        // drawn since the surface was last handed to givenTo_
  ZelDC givenTo_[3] = {};
};

// The thread body: ends at once for a null record or one whose lcdRun is not 0 (another thread
// serves it); otherwise runs the line's display until it is asked to end.
void LineLcdThread(LineRecord* record);

class LineDisplays {
 public:
  static LineDisplays& global();
  // Starts the display thread of a bound record unless one serves it already.
  void start(LineRecord* record);
  // Asks every display thread to end and waits up to `bound` for them; true when all ended.
  bool stopAll(std::chrono::milliseconds bound);
  // Threads that have not ended yet.
  int running() const;

  // For the thread body.
  bool stopping() const { return stopping_.load(); }
  // Sleeps `ms` unless shut-down wakes it earlier.
  void pause(int32_t ms);

 private:
  LineDisplays() = default;
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reap();  // joins the threads that have ended (with m_ held)

  mutable std::mutex m_;
  std::list<Entry> threads_;
  std::mutex sleepM_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};
};

// Runs a claimed record's display (its lcdRun already set to 1 by the caller) until it ends.
void runLineDisplay(LineRecord* record);

}  // namespace zel
