#pragma once
// Thread helpers for the engine's own threads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

// A signalled/unsignalled flag threads wait on. Auto-reset: one successful wait clears it.
class SyncEvent {
 public:
  explicit SyncEvent(bool manualReset = false, bool initiallySet = false)
      : manual_(manualReset), set_(initiallySet) {}
  void set();
  void reset();
  // True when the event was set within the timeout.
  bool wait(std::chrono::milliseconds timeout);
  void wait();
  bool isSet() const;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;
};

// A counter one thread waits on until another moves it on. The side that moves it takes no lock
// and makes a system call only while someone waits, so an audio callback may move it.
class WakeWord {
 public:
  uint32_t value() const { return word_.load(std::memory_order_acquire); }
  // One more, waking every waiter.
  void bump();
  // Waits until the value is no longer `seen`, at most `limit`; true when it moved on.
  bool waitPast(uint32_t seen, std::chrono::nanoseconds limit);

 private:
  std::atomic<uint32_t> word_{0};
  std::atomic<uint32_t> waiters_{0};
};

// Flush-to-zero and denormals-are-zero for the calling thread: audio threads call it once, so
// decaying filter tails never fall into slow denormal arithmetic.
void setAudioThreadFpMode();

// Saves the floating-point control state and puts it back when it goes out of scope; wraps calls
// into code we do not own (plug-ins), which may change it.
class FpStateGuard {
 public:
  FpStateGuard();
  ~FpStateGuard();
  FpStateGuard(const FpStateGuard&) = delete;
  FpStateGuard& operator=(const FpStateGuard&) = delete;

 private:
  uint32_t mxcsr_;
};

void sleepMs(int ms);

}  // namespace plat
