#include "platform/core/sync.h"

#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace plat {

void SyncEvent::set() {
  {
    std::lock_guard<std::mutex> lk(m_);
    set_ = true;
  }
  if (manual_) cv_.notify_all();
  else cv_.notify_one();
}

void SyncEvent::reset() {
  std::lock_guard<std::mutex> lk(m_);
  set_ = false;
}

bool SyncEvent::wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lk(m_);
  if (!cv_.wait_for(lk, timeout, [&] { return set_; })) return false;
  if (!manual_) set_ = false;
  return true;
}

void SyncEvent::wait() {
  std::unique_lock<std::mutex> lk(m_);
  cv_.wait(lk, [&] { return set_; });
  if (!manual_) set_ = false;
}

bool SyncEvent::isSet() const {
  std::lock_guard<std::mutex> lk(m_);
  return set_;
}

void setAudioThreadFpMode() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(_mm_getcsr() | 0x8040);  // FTZ (bit 15) | DAZ (bit 6)
#endif
}

FpStateGuard::FpStateGuard() {
#if defined(__x86_64__) || defined(__i386__)
  mxcsr_ = _mm_getcsr();
#else
  mxcsr_ = 0;
#endif
}

FpStateGuard::~FpStateGuard() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(mxcsr_);
#endif
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace plat
