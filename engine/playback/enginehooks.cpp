#include "engine/playback/enginehooks.h"

#include <cstring>
#include <memory>

#include "engine/playback/errorreport.h"
#include "engine/playback/mediahooks.h"
#include "engine/playback/videorouting.h"
#include "platform/gfx/handover.h"
#include "platform/gfx/surface.h"
#include "platform/media/videorenderer.h"

namespace zel {

namespace {

// Video pictures go to the window they were routed to through the surface hand-over: the picture
// sits at its destination in a frame of the window's size (or alone when the size is unknown).
class SurfaceVideoSink : public plat::media::VideoFrameSink {
 public:
  void presentFrame(uint32_t window, const plat::media::Rect& dest,
                    std::shared_ptr<const plat::media::Picture> picture,
                    plat::media::Time100ns) override {
    if (!picture || picture->width <= 0 || picture->height <= 0) return;
    QSize size = plat::surfaceTargetSize(window);
    if (size.isEmpty()) size = QSize(dest.right > 0 ? dest.right : picture->width,
                                     dest.bottom > 0 ? dest.bottom : picture->height);
    if (frame_.width() != size.width() || frame_.height() != size.height())
      frame_.resize(size.width(), size.height());
    if (frame_.isNull()) return;
    frame_.fill(0);
    int w = std::min(picture->width, frame_.width() - dest.left);
    for (int y = 0; y < picture->height; ++y) {
      int ty = dest.top + y;
      if (ty < 0 || ty >= frame_.height() || w <= 0 || dest.left < 0) continue;
      uint32_t* out = frame_.row(ty) + dest.left;
      const uint32_t* in = picture->row(y);
      for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | in[x];
    }
    plat::presentSurface(window, frame_);
  }
  void clearFrame(uint32_t window) override {
    plat::Surface empty(1, 1);
    plat::presentSurface(window, empty);
  }

 private:
  plat::Surface frame_;  // only the slot's video thread uses one sink at a time
};

}  // namespace

void installEngineHooks() {
  mediaHooks().reportError.store([](std::string_view text) { ReportErrorText(text); });
  setDefaultVideoFrameSink(std::make_shared<SurfaceVideoSink>());
}

}  // namespace zel
