#pragma once
// The karaoke screen's event words. Any thread may set them; the screen thread acts on them at its
// next frame and clears VideoPlayState and ScreenDirty after each frame. A non-zero store also
// wakes the screen threads out of their wait between two frames.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zel {

// Where the screen threads wait between frames. Every non-zero store into an event word wakes
// them; the wake takes the mutex, so a wake that comes between a waiter's test and its wait is
// never lost.
class ScreenWake {
 public:
  void notify() {
    notifies_.fetch_add(1, std::memory_order_relaxed);
    { std::lock_guard<std::mutex> lk(m_); }
    cv_.notify_all();
  }
  // How many wakes were sent so far (for checks that a frame wakes no one).
  uint64_t notifies() const { return notifies_.load(std::memory_order_relaxed); }
  // Waits until `ready()` holds or the deadline passes; true when ready() held.
  template <class Pred>
  bool waitUntil(std::chrono::steady_clock::time_point deadline, Pred ready) {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.wait_until(lk, deadline, ready);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::atomic<uint64_t> notifies_{0};
};

inline ScreenWake& screenWake() {
  static ScreenWake* w = new ScreenWake;  // the screen threads may outlive static teardown
  return *w;
}

// One 32-bit word that several threads set and the screen threads poll; used like an atomic.
class ScreenEventWord {
 public:
  int32_t load(std::memory_order o = std::memory_order_seq_cst) const { return w_.load(o); }
  void store(int32_t v, std::memory_order o = std::memory_order_seq_cst) {
    w_.store(v, o);
    if (v != 0) screenWake().notify();
  }
  int32_t fetch_add(int32_t d) {
    int32_t old = w_.fetch_add(d);
    if (old + d != 0) screenWake().notify();
    return old;
  }
  int32_t exchange(int32_t v) {
    int32_t old = w_.exchange(v);
    if (v != 0) screenWake().notify();
    return old;
  }
  // The screen thread's own marks, read and cleared by the frame that makes them: waking the
  // screen threads for them would only cost both a futex round.
  void storeOwn(int32_t v) { w_.store(v); }
  void addOwn(int32_t d) { w_.fetch_add(d); }
  ScreenEventWord& operator=(int32_t v) {
    store(v);
    return *this;
  }
  operator int32_t() const { return load(); }

 private:
  std::atomic<int32_t> w_{0};
};

struct ScreenSignals {
  // VideoPlayState, the one event word of the karaoke screen: every writer sets it (the media
  // player, the line transport, the layouts, the screen's own exports). Non-zero ends the frame
  // wait at once and redraws every overlay; the value says who set it (2 and 3 a video stopped
  // or started, 4 surfaces rebuilt, 5 background changed, 6 layout handed over, 7 layout
  // applied, 8 layout loaded, 10 QR code made, 11 new line taken, 13 refresh asked, 14 album
  // shown, 15 album cleared, 16 line handed over, 17-20 line started, stopped, paused or
  // resumed, preview changed).
  ScreenEventWord videoPlayState;
  // Non-zero: the CD+G layer is redrawn this frame (a counter, so writers add to it).
  ScreenEventWord screenDirty;
  // Non-zero: the next frame rebuilds the screen's surfaces.
  ScreenEventWord screenRebuild;
  // Non-zero: CD+G decoding restarts from packet 0 at the next frame.
  std::atomic<int32_t> decoderReset{0};
};

inline ScreenSignals& screenSignals() {
  static ScreenSignals* s = new ScreenSignals;  // the screen threads may outlive static teardown
  return *s;
}

}  // namespace zel
