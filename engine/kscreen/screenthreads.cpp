/*
 * Runs the karaoke screen and the preview monitor in two loops, each on its own thread, and gives
 * other threads a controlled way to start them, stop them and take a line away from them. Each
 * loop reports its stage under m_ and cv_, which start() and stop() wait on, and draws under its
 * own gate, which releaseLine() takes to stay clear of a frame in progress. Between frames the
 * loops sleep on the shared screenWake(), so a stop or a change can cut the wait short.
 * composeFrames() does the same work on the caller's thread while the screen thread is not
 * running.
 */
#include "engine/kscreen/screenthreads.h"

#include "engine/kscreen/kscreenlayout.h"
#include "engine/media/screensignals.h"
#include "engine/media/videorouting.h"

namespace zel {

namespace {

enum : int32_t { kNotStarted = 0, kRunning = 1, kEnded = 2 };
constexpr std::chrono::milliseconds kWaitForRecords{1};

}  // namespace

// The skipped time is added to the real clock and is not taken back: three composed frames of 40
// ms leave this clock 120 ms further ahead for good.
int64_t EngineScreenPorts::nowMs() { return PlatformScreenPorts::nowMs() + skippedMs_.load(); }

ScreenThreads& ScreenThreads::global() {
  static ScreenThreads* t = new ScreenThreads;  // its threads may outlive static teardown
  return *t;
}

// ports_ is declared before screen_ and preview_, and members are built in that order; both are
// handed the ports, so the order of declaration matters.
ScreenThreads::ScreenThreads() : screen_(ports_), preview_(screen_, ports_) {}

// An ended stage also satisfies the wait, so a thread that finishes at once does not hold up the
// start. A timeout is not reported here; start() goes by screenRunning_.
void ScreenThreads::waitStarted(std::atomic<int32_t>& stage) {
  std::unique_lock<std::mutex> lk(m_);
  cv_.wait_for(lk, kStartWait, [&] { return stage.load() != kNotStarted; });
}

bool ScreenThreads::start() {
  std::lock_guard<std::mutex> guard(startMutex_);
  if (screenRunning_.load()) return true;
  if (screen_.karaokeWindow() == 0) return false;
  // Threads that ended before are joined now; a thread that never ended is not started twice.
  if (screenThread_.joinable() && screenStage_.load() == kEnded) screenThread_.join();
  if (previewThread_.joinable() && previewStage_.load() == kEnded) previewThread_.join();
  // Assigning to a std::thread that is still joinable would terminate the program, so a thread
  // left over after the joins above refuses the start.
  if (screenThread_.joinable() || previewThread_.joinable()) return false;
  // Flags and stages are reset before the threads exist: an old stop flag would end a loop at
  // once, and an old kEnded would pass for a confirmed start.
  stopScreen_ = false;
  stopPreview_ = false;
  screenStage_ = kNotStarted;
  previewStage_ = kNotStarted;
  screenThread_ = std::thread([this] { screenLoop(); });
  waitStarted(screenStage_);
  previewThread_ = std::thread([this] { previewLoop(); });
  waitStarted(previewStage_);
  return screenRunning_.load();
}

void ScreenThreads::stop() {
  std::lock_guard<std::mutex> guard(startMutex_);
  // Both flags are set before either wait, so the threads wind down side by side. The waits
  // themselves follow each other and can add up to 10 s.
  stopPreview_ = true;
  stopScreen_ = true;
  screenWake().notify();
  auto end = [this](std::thread& t, std::atomic<int32_t>& stage) {
    if (!t.joinable()) return;
    std::unique_lock<std::mutex> lk(m_);
    const bool ended = cv_.wait_for(lk, kStopWait, [&] { return stage.load() == kEnded; });
    lk.unlock();
    // A thread that does not end in time is left to itself rather than waited for forever.
    if (ended) t.join();
    else t.detach();
  };
  end(screenThread_, screenStage_);
  end(previewThread_, previewStage_);
}

void ScreenThreads::releaseLine(const LineRecord* line) {
  if (!line) return;
  // Bounded: a thread stuck in a frame must not hang the program's thread.
  FrameGateHold screen(screenFrame_, kReleaseWait);
  FrameGateHold preview(previewPass_, kReleaseWait);
  screen_.forgetLine(line);
  preview_.forgetLine(line);
}

bool ScreenThreads::composeFrames(int32_t frames, int32_t stepMs) {
  std::lock_guard<std::mutex> guard(startMutex_);
  if (screenRunning_.load()) return false;
  if (!composeStarted_) {
    screen_.start();
    composeStarted_ = true;
  }
  for (int32_t i = 0; i < frames; ++i) {
    ports_.skipAhead(stepMs);
    {
      FrameGateHold g(screenFrame_);
      screen_.frame();
    }
    FrameGateHold g(previewPass_);
    preview_.pass();
  }
  return true;
}

void ScreenThreads::screenLoop() {
  // Set before the stage changes, so that start(), once woken by the stage, reads the right answer
  // from screenRunning_.
  screenRunning_ = true;
  {
    std::lock_guard<std::mutex> lk(m_);
    screenStage_ = kRunning;
  }
  cv_.notify_all();
  KScreenLayouts& layouts = KScreenLayouts::global();
  layouts.attachScreenThread();
  {
    FrameGateHold g(screenFrame_);
    screen_.start();
  }
  ScreenSignals& sig = screenSignals();
  while (!stopScreen_.load()) {
    const auto frameStart = std::chrono::steady_clock::now();
    int32_t wait;
    {
      FrameGateHold g(screenFrame_);
      wait = screen_.frame();
    }
    if (wait < 0) {
      // The program's records are not there yet: look again shortly.
      screenWake().waitUntil(frameStart + kWaitForRecords, [this] { return stopScreen_.load(); });
      continue;
    }
    // The time is counted from the start of the frame: if frame() returns 33 and took 10 ms, about
    // 23 ms are left to wait.
    screenWake().waitUntil(frameStart + std::chrono::milliseconds(wait), [&] {
      return stopScreen_.load() || sig.videoPlayState.load() != 0 || sig.screenDirty.load() != 0 ||
             sig.screenRebuild.load() != 0;
    });
  }
  layouts.detachScreenThread();
  {
    FrameGateHold g(screenFrame_);
    screen_.stop();
  }
  // Cleared before kEnded is announced, so whoever has seen the thread end also finds running()
  // false.
  screenRunning_ = false;
  {
    std::lock_guard<std::mutex> lk(m_);
    screenStage_ = kEnded;
  }
  cv_.notify_all();
}

void ScreenThreads::previewLoop() {
  {
    std::lock_guard<std::mutex> lk(m_);
    previewStage_ = kRunning;
  }
  cv_.notify_all();
  while (!stopPreview_.load()) {
    const auto passStart = std::chrono::steady_clock::now();
    int32_t wait;
    {
      FrameGateHold g(previewPass_);
      wait = preview_.pass();
    }
    if (wait < 0) wait = static_cast<int32_t>(kWaitForRecords.count());
    // A new line for the monitor ends the wait at once (unless a video has the preview).
    screenWake().waitUntil(passStart + std::chrono::milliseconds(wait), [this] {
      return stopPreview_.load() ||
             (preview_.linePending() && videoRouting().previewSlot.load() < 0);
    });
  }
  {
    FrameGateHold g(previewPass_);
    preview_.stop();
  }
  {
    std::lock_guard<std::mutex> lk(m_);
    previewStage_ = kEnded;
  }
  cv_.notify_all();
}

}  // namespace zel
