#pragma once
// Turns decoded video frames into finished pictures: the source area is cut out, scaled into the
// destination rectangle keeping its aspect (bars in the background colour), faded through
// contrast and saturation, and the overlay picture (colour key 0 = transparent) laid over it.
// Finished pictures go to the frame sink; what is shown is the sink's business.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/media/mediatypes.h"

struct AVFrame;
struct SwsContext;

namespace plat::media {

class VideoFrameSink {
 public:
  virtual ~VideoFrameSink() = default;
  // A finished picture for `window`, to be shown at `dest` (that window's pixels); it is due now
  // on the presentation clock, whose time for it is `time`.
  virtual void presentFrame(uint32_t window, const Rect& dest,
                            std::shared_ptr<const Picture> picture, Time100ns time) = 0;
  // The video no longer shows in `window` (moved, hidden or closed).
  virtual void clearFrame(uint32_t /*window*/) {}
};

// Contrast and saturation, 16.16 fixed point: 0 removes all, 1.0 (0x10000) leaves the picture.
struct ProcAmpRange {
  int32_t minimum, maximum, defaultValue, step;
};
constexpr ProcAmpRange kContrastRange{0, 10 << 16, 1 << 16, 1 << 8};
constexpr ProcAmpRange kSaturationRange{0, 10 << 16, 1 << 16, 1 << 8};

struct RenderParams {
  uint32_t window = 0;        // 0: detached, nothing is delivered
  Rect dest;                  // empty: the video is hidden
  NormalizedRect source;      // part of the frame shown
  int32_t contrast = 1 << 16;
  int32_t saturation = 1 << 16;
  uint32_t background = 0;    // 0x00RRGGBB behind the picture
  std::shared_ptr<const Picture> overlay;  // laid over the destination; 0 pixels are transparent
  Rect overlayArea;                        // the part of `overlay` used; empty: all of it
};

class VideoRenderer {
 public:
  VideoRenderer();
  ~VideoRenderer();

  void setSink(std::shared_ptr<VideoFrameSink> sink);
  RenderParams params() const;
  void setParams(const RenderParams& p);
  // Changes a part of the parameters under the renderer's lock.
  void updateParams(const std::function<void(RenderParams&)>& change);

  // Composes `frame` (a decoded frame; not kept beyond the call except as the current frame)
  // and hands it to the sink. False when nothing was delivered (detached, hidden, no sink).
  bool present(const AVFrame* frame, Time100ns time);
  // Composes the current frame again with the present parameters.
  bool refresh();
  // The current frame scaled to width x height (its own size for 0 x 0), no fade, no overlay.
  std::shared_ptr<Picture> currentImage(int width = 0, int height = 0);
  void clearCurrent();
  bool hasCurrent() const;
  uint64_t framesPresented() const;

  // Compose into a picture of the destination's size (exposed for tests and benchmarks).
  static bool compose(const AVFrame* frame, const RenderParams& p, SwsContext** sws, Picture* out);

 private:
  bool presentLocked(const AVFrame* frame, Time100ns time);
  void changed(const RenderParams& before);
  mutable std::mutex paramsMutex_;
  RenderParams params_;
  std::shared_ptr<VideoFrameSink> sink_;
  mutable std::mutex renderMutex_;  // the scaler and the current frame
  SwsContext* sws_ = nullptr;
  SwsContext* swsCopy_ = nullptr;
  AVFrame* current_ = nullptr;
  Time100ns currentTime_ = 0;
  uint64_t presented_ = 0;
};

}  // namespace plat::media
