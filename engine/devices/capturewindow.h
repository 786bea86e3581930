#pragma once
// The live camera preview of the singer photo dialog: one at a time, 320 x 240 at the top-left
// corner of the program's picture box. The camera (or a stand-in source) plays on a media
// pipeline without sound; every frame goes to a child surface of the box and is kept as the
// box's picture, so that saving the box's picture saves the frame shown.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/zel_types.h"

namespace plat::media {
class Pipeline;
}

namespace zel {

class CaptureWindow {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  static constexpr int kChildId = 11011;
  static constexpr int kAttempts = 9;
  static constexpr std::chrono::milliseconds kRetryDelay{100};
  static constexpr int kFramesPerSecond = 30;

  static CaptureWindow& global();

  // zelStartCap, zelStopCap.
  int32_t start(ZelWindow parent, int32_t index);
  int32_t stop();
  // Camera 0 becomes `source` ("lavfi:GRAPH" or a video file); empty: the cameras again.
  void setStandIn(std::string source);

  // The child the preview shows in (0 without a preview) and the frames it was given.
  ZelDC child() const;
  uint64_t framesShown() const;

  using Sleep = std::function<void(std::chrono::milliseconds)>;
  // Waits between attempts (tests count them instead of sleeping); null: real sleeps.
  void setSleepForTesting(Sleep sleep);

 private:
  CaptureWindow() = default;
  class Sink;
  // Opens and starts the source for `index` into the child; null when it does not connect.
  std::unique_ptr<plat::media::Pipeline> connect(int32_t index, ZelDC child, ZelWindow parent,
                                                 std::shared_ptr<Sink>* sink);
  void stopLocked();

  mutable std::mutex m_;
  ZelDC child_ = 0;
  std::unique_ptr<plat::media::Pipeline> pipeline_;
  std::shared_ptr<Sink> sink_;
  std::string standIn_;
  Sleep sleep_;
};

}  // namespace zel
