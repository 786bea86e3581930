#include "platform/core/sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>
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

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex is the word itself");

uint32_t* futexOf(std::atomic<uint32_t>& w) { return reinterpret_cast<uint32_t*>(&w); }

}  // namespace

void WakeWord::bump() {
  word_.fetch_add(1, std::memory_order_seq_cst);
  // A waiter counts itself before the kernel looks at the word, so either it is counted here or
  // the kernel sees the new value and does not let it sleep.
  if (waiters_.load(std::memory_order_seq_cst) != 0)
    ::syscall(SYS_futex, futexOf(word_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

bool WakeWord::waitPast(uint32_t seen, std::chrono::nanoseconds limit) {
  if (word_.load(std::memory_order_seq_cst) != seen) return true;
  if (limit <= std::chrono::nanoseconds::zero()) return false;
  const auto end = std::chrono::steady_clock::now() + limit;
  waiters_.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    const auto left = end - std::chrono::steady_clock::now();
    if (word_.load(std::memory_order_seq_cst) != seen || left <= std::chrono::nanoseconds::zero()) break;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // Returns at once when the word is no longer `seen`; a spurious wake just looks again.
    ::syscall(SYS_futex, futexOf(word_), FUTEX_WAIT_PRIVATE, seen, &t, nullptr, 0);
  }
  waiters_.fetch_sub(1, std::memory_order_seq_cst);
  return word_.load(std::memory_order_acquire) != seen;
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
