#pragma once
// The two karaoke render threads, the screen thread and the preview monitor thread, around the
// engine's one karaoke screen: started once the karaoke window is known, stopped at shut-down,
// and kept out of the way while a line that they may show is freed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/kscreen/karaokescreen.h"
#include "engine/kscreen/previewmonitor.h"
#include "engine/kscreen/screenports.h"

namespace zel {

// The platform's ports, with a clock that the developer tool can move on by itself.
class EngineScreenPorts : public PlatformScreenPorts {
 public:
  int64_t nowMs() override;
  void skipAhead(int64_t ms) { skippedMs_.fetch_add(ms); }

 private:
  std::atomic<int64_t> skippedMs_{0};
};

// Held by a render thread while it runs a frame (or a pass); another thread that must not meet
// a frame in progress waits at the gate, within a bound.
class FrameGate {
 public:
  void enter() {
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait(lk, [this] { return !busy_; });
    busy_ = true;
  }
  // False when a frame did not end within `bound` (the gate is then not held).
  bool enterWithin(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lk(m_);
    if (!cv_.wait_for(lk, bound, [this] { return !busy_; })) return false;
    busy_ = true;
    return true;
  }
  void leave() {
    {
      std::lock_guard<std::mutex> lk(m_);
      busy_ = false;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool busy_ = false;
};

class FrameGateHold {
 public:
  explicit FrameGateHold(FrameGate& g) : g_(&g) { g.enter(); }
  FrameGateHold(FrameGate& g, std::chrono::milliseconds bound) : g_(g.enterWithin(bound) ? &g : nullptr) {}
  ~FrameGateHold() {
    if (g_) g_->leave();
  }
  FrameGateHold(const FrameGateHold&) = delete;
  FrameGateHold& operator=(const FrameGateHold&) = delete;

 private:
  FrameGate* g_;
};

class ScreenThreads {
 public:
  // How long a start, a stop and the release of a line wait for the threads at most.
  static constexpr std::chrono::milliseconds kStartWait{5000};
  static constexpr std::chrono::milliseconds kStopWait{5000};
  static constexpr std::chrono::milliseconds kReleaseWait{5000};

  static ScreenThreads& global();

  KaraokeScreen& screen() { return screen_; }
  PreviewMonitor& preview() { return preview_; }
  EngineScreenPorts& ports() { return ports_; }

  // Starts both threads unless the screen thread runs; each start is confirmed within
  // kStartWait (a thread that ends at once confirms too). True when the screen thread runs.
  bool start();
  bool running() const { return screenRunning_.load(); }
  // Asks both threads to stop and waits for each (kStopWait).
  void stop();
  // Takes the line off the screen and the preview monitor, and returns once neither thread is
  // inside a frame: what the threads read of the line may then be freed.
  void releaseLine(const LineRecord* line);

  // The developer tool: `frames` frames of the screen and passes of the preview monitor on the
  // caller's thread, the clock moving `stepMs` a frame. False while the threads run.
  bool composeFrames(int32_t frames, int32_t stepMs);

 private:
  ScreenThreads();
  void screenLoop();
  void previewLoop();
  void waitStarted(std::atomic<int32_t>& stage);

  EngineScreenPorts ports_;
  KaraokeScreen screen_;
  PreviewMonitor preview_;

  std::mutex startMutex_;  // one start or stop at a time
  std::mutex m_;
  std::condition_variable cv_;
  // 0 not started, 1 running, 2 ended: what a start waits for.
  std::atomic<int32_t> screenStage_{0}, previewStage_{0};
  std::atomic<bool> screenRunning_{false};
  std::atomic<bool> stopScreen_{false}, stopPreview_{false};
  std::thread screenThread_, previewThread_;
  // Held by each thread while it runs a frame or a pass.
  FrameGate screenFrame_, previewPass_;
  bool composeStarted_ = false;
};

}  // namespace zel
