#pragma once
// Thread helpers for the engine's own threads.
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
