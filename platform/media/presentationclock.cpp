/*
 * Keeps presentation time as an anchor, a clock time paired with the system time at which it held,
 * and extrapolates from it at the current rate. Pausing, stopping, resuming and changing the rate
 * first work out the time under the old settings and move the anchor there, so the reading does
 * not jump. One mutex guards the anchor, state and rate.
 */
#include "platform/media/presentationclock.h"

#include <chrono>
#include <cmath>

namespace plat::media {

int64_t PresentationClock::steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

PresentationClock::PresentationClock(TimeSource now)
    : now_(now ? std::move(now) : TimeSource(&PresentationClock::steadyNanos)) {}

// The caller holds m_. At rate 2, 1,000,000 ns past the anchor is 10,000 elapsed units and 20,000
// units of clock time.
Time100ns PresentationClock::timeLocked(int64_t sys) const {
  if (state_ != State::Running) return anchorTime_;
  double elapsed100ns = static_cast<double>(sys - anchorSys_) / 100.0;
  return anchorTime_ + static_cast<Time100ns>(std::floor(elapsed100ns * rate_));
}

void PresentationClock::start(Time100ns position) {
  std::lock_guard<std::mutex> lk(m_);
  int64_t sys = now_();
  // Resuming must read the time before the state becomes Running, or the time spent paused would
  // be counted.
  if (position != kCurrentPosition) anchorTime_ = position;
  else anchorTime_ = timeLocked(sys);
  anchorSys_ = sys;
  state_ = State::Running;
}

void PresentationClock::pause() {
  std::lock_guard<std::mutex> lk(m_);
  int64_t sys = now_();
  anchorTime_ = timeLocked(sys);
  anchorSys_ = sys;
  state_ = State::Paused;
}

void PresentationClock::stop() {
  std::lock_guard<std::mutex> lk(m_);
  int64_t sys = now_();
  anchorTime_ = timeLocked(sys);
  anchorSys_ = sys;
  state_ = State::Stopped;
}

void PresentationClock::reset() {
  std::lock_guard<std::mutex> lk(m_);
  anchorTime_ = 0;
  anchorSys_ = now_();
  state_ = State::Stopped;
}

void PresentationClock::setRate(float rate) {
  std::lock_guard<std::mutex> lk(m_);
  int64_t sys = now_();
  anchorTime_ = timeLocked(sys);  // the new rate applies from now on
  anchorSys_ = sys;
  rate_ = rate;
}

float PresentationClock::rate() const {
  std::lock_guard<std::mutex> lk(m_);
  return rate_;
}

PresentationClock::State PresentationClock::state() const {
  std::lock_guard<std::mutex> lk(m_);
  return state_;
}

Time100ns PresentationClock::time() const {
  std::lock_guard<std::mutex> lk(m_);
  return timeLocked(now_());
}

int64_t PresentationClock::nanosUntil(Time100ns t) const {
  std::lock_guard<std::mutex> lk(m_);
  if (state_ != State::Running || rate_ <= 0.0f) return -1;
  Time100ns now = timeLocked(now_());
  if (now >= t) return 0;
  // The extra nanosecond makes up for truncation, so a waiter does not wake just short of t: 1
  // unit at rate 3 is 33.3 ns, returned as 34.
  return static_cast<int64_t>(static_cast<double>(t - now) * 100.0 / rate_) + 1;
}

}  // namespace plat::media
