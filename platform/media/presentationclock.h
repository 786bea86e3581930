#pragma once
// The clock a presentation runs on: stopped, running at a rate, or paused, with its time in
// 100-ns units. The system time it follows can be replaced (tests drive it by hand).
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/media/mediatypes.h"

namespace plat::media {

class PresentationClock {
 public:
  using TimeSource = std::function<int64_t()>;  // nanoseconds, never going back
  enum class State { Stopped, Running, Paused };

  explicit PresentationClock(TimeSource now = {});

  // Runs from `position` (kCurrentPosition: from where it stands).
  void start(Time100ns position);
  void pause();
  // Stops; the time stays where it stood until the next start.
  void stop();
  // Stopped at 0, where the next start from the beginning will be.
  void reset();
  void setRate(float rate);
  float rate() const;
  State state() const;
  Time100ns time() const;
  // Nanoseconds of system time until the clock reads `t` at its current rate; 0 when it already
  // does, -1 when it does not run.
  int64_t nanosUntil(Time100ns t) const;
  int64_t systemNanos() const { return now_(); }

  static int64_t steadyNanos();

 private:
  Time100ns timeLocked(int64_t sys) const;
  TimeSource now_;
  mutable std::mutex m_;
  State state_ = State::Stopped;
  Time100ns anchorTime_ = 0;  // clock time at anchorSys_
  int64_t anchorSys_ = 0;
  float rate_ = 1.0f;
};

}  // namespace plat::media
