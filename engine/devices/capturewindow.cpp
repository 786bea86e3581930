/*
 * Shows a live video source in a child surface of the program's window. start() clears away the
 * previous preview, creates the child on the UI thread, then tries several times to connect a
 * media pipeline whose renderer hands its pictures to a Sink. The Sink runs on the pipeline's
 * video thread, without the class mutex, and both presents each frame and remembers it for parent
 * and child. Stopping goes the other way: the pipeline closes first, then the sink is released and
 * the child destroyed.
 */
#include "engine/devices/capturewindow.h"

#include <atomic>
#include <thread>

#include "engine/core/uiservices.h"
#include "engine/media/playerslots.h"
#include "engine/picture/targetcanvas.h"
#include "platform/gfx/handover.h"
#include "platform/gfx/surface.h"
#include "platform/media/cameras.h"
#include "platform/media/pipeline.h"
#include "platform/window/window.h"

namespace zel {

namespace media = plat::media;

// Takes the renderer's finished pictures (already 320 x 240) to the child and keeps each as the
// picture of the box and of the child.
class CaptureWindow::Sink : public media::VideoFrameSink {
 public:
  Sink(ZelDC child, ZelWindow parent) : child_(child), parent_(parent), frame_(kWidth, kHeight) {}

  void presentFrame(uint32_t window, const media::Rect& dest,
                    std::shared_ptr<const media::Picture> picture, media::Time100ns) override {
    // Pictures meant for another window are dropped, as are null ones.
    if (window != child_ || !picture || frame_.isNull()) return;
    // Clearing first keeps the previous frame from showing around a picture that does not cover
    // the whole surface.
    frame_.fill(0);
    for (int y = 0; y < picture->height; ++y) {
      int ty = dest.top + y;
      if (ty < 0 || ty >= kHeight) continue;
      const uint32_t* in = picture->row(y);
      uint32_t* out = frame_.row(ty);
      for (int x = 0; x < picture->width; ++x) {
        int tx = dest.left + x;
        // Pixels outside the surface are skipped, so a dest partly off the edge is clipped. The
        // top byte is forced to FF to make each copied pixel opaque.
        if (tx >= 0 && tx < kWidth) out[tx] = 0xFF000000u | in[x];
      }
    }
    TargetCanvas::remember(parent_, frame_);
    TargetCanvas::remember(child_, frame_);
    plat::presentSurface(child_, frame_);
    frames_.fetch_add(1, std::memory_order_relaxed);
  }

  uint64_t frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  ZelDC child_;
  ZelWindow parent_;
  plat::Surface frame_;  // only the pipeline's video thread uses it
  std::atomic<uint64_t> frames_{0};
};

CaptureWindow& CaptureWindow::global() {
  static CaptureWindow* c = new CaptureWindow;  // a preview may run until the process ends
  return *c;
}

// Only the next connect() reads this; a preview already running keeps its source.
void CaptureWindow::setStandIn(std::string source) {
  std::lock_guard lk(m_);
  standIn_ = std::move(source);
}

void CaptureWindow::setSleepForTesting(Sleep sleep) {
  std::lock_guard lk(m_);
  sleep_ = std::move(sleep);
}

ZelDC CaptureWindow::child() const {
  std::lock_guard lk(m_);
  return child_;
}

uint64_t CaptureWindow::framesShown() const {
  std::lock_guard lk(m_);
  return sink_ ? sink_->frames() : 0;
}

// Called with m_ held, since it reads standIn_. Writes sinkOut only once the pipeline has started,
// so a failed attempt leaves the caller's sink as it was.
std::unique_ptr<media::Pipeline> CaptureWindow::connect(int32_t index, ZelDC child,
                                                        ZelWindow parent,
                                                        std::shared_ptr<Sink>* sinkOut) {
  media::OpenRequest req;
  if (standIn_.empty()) {
    auto cams = media::listCameras(cameraFolder());
    if (index < 0 || static_cast<size_t>(index) >= cams.size()) return nullptr;
    req.camera = true;
    req.url = cams[static_cast<size_t>(index)].device;
    req.options = {{"framerate", std::to_string(kFramesPerSecond)}};
  } else {
    if (index != 0) return nullptr;
    constexpr std::string_view kFilter = "lavfi:";
    // "lavfi:testsrc" opens the graph "testsrc" in the lavfi format; text without the prefix is
    // passed on whole as the url.
    if (std::string_view(standIn_).substr(0, kFilter.size()) == kFilter) {
      req.format = "lavfi";
      req.url = standIn_.substr(kFilter.size());
    } else {
      req.url = standIn_;
    }
  }
  // A source that fails at any step is released at once (the pipeline closes as it goes), so
  // the next attempt or another program finds the device free.
  auto p = std::make_unique<media::Pipeline>();
  media::StreamInfo info;
  if (media::failed(p->open(req, &info)) || !info.hasVideo) return nullptr;
  p->disableAudio();
  auto sink = std::make_shared<Sink>(child, parent);
  // Sink and target are set before start(), so the first picture already has somewhere to go.
  p->renderer().setSink(sink);
  p->renderer().updateParams([&](media::RenderParams& rp) {
    rp.window = child;
    rp.dest = media::Rect{0, 0, kWidth, kHeight};
  });
  if (media::failed(p->start(0))) return nullptr;
  *sinkOut = std::move(sink);
  return p;
}

int32_t CaptureWindow::start(ZelWindow parent, int32_t index) {
  // Held through all the attempts, so stop(), child() and framesShown() on other threads wait
  // until start() has finished.
  std::lock_guard lk(m_);
  stopLocked();
  ZelUiServices ui = uiServices();
  if (!ui.createSurfaceChild || !ui.destroySurfaceChild) return -1;
  auto made = runOnUiThread([&]() -> intptr_t {
    return ui.createSurfaceChild(parent, 0, 0, kWidth, kHeight, kChildId, "Camera preview");
  });
  ZelDC child = made ? static_cast<ZelDC>(*made) : 0;
  if (child == 0) return -1;
  child_ = child;
  // A child that is not yet a window uses up an attempt just as a failed connect does. The wait
  // follows the last attempt too, so total failure costs 9 x 100 ms on top of the time spent
  // connecting.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (plat::isWindow(child)) {
      if (auto p = connect(index, child, parent, &sink_)) {
        pipeline_ = std::move(p);
        return 0;
      }
    }
    if (sleep_) sleep_(kRetryDelay);
    else std::this_thread::sleep_for(kRetryDelay);
  }
  // Removes the child created above, so a failed start leaves child_ at 0.
  stopLocked();
  return -1;
}

int32_t CaptureWindow::stop() {
  std::lock_guard lk(m_);
  stopLocked();
  return 0;
}

// Needs m_ held, and does nothing harmful when no preview exists. The pipeline has to close before
// the child is destroyed, or its video thread could still present into that window.
void CaptureWindow::stopLocked() {
  if (pipeline_) {
    pipeline_->close();  // nothing is presented after this
    pipeline_.reset();
  }
  sink_.reset();
  if (child_ == 0) return;
  ZelDC child = child_;
  child_ = 0;
  if (auto destroy = uiServices().destroySurfaceChild)
    runOnUiThread([&]() -> intptr_t {
      destroy(child);
      return 0;
    });
  // Only the child's remembered picture is dropped here; the one kept for the parent is left, so
  // the last frame remains the box's picture.
  TargetCanvas::forget(child);
}

}  // namespace zel
