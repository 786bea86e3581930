// Which line video is shown on the TV and which in the preview window, and the whole TV picture
// moved into the preview window while the karaoke window is parked.
#include "engine/kscreen/karaokescreen.h"
#include "engine/media/videorouting.h"
#include "engine/zel_messages.h"

namespace zel {

namespace {

constexpr int32_t kNoSlot = -1, kStopRequest = -2, kTakeOffRequest = -3;
constexpr int32_t kPlayerPlaying = 3, kPlayerStopped = 5;

}  // namespace

void KaraokeScreen::routeTvVideo() {
  VideoRouting& r = videoRouting();
  const ZelWindow tvWindow = r.tvWindow.load(), previewWindow = r.previewWindow.load();
  auto detach = [this](int32_t slot) {
    if (slot >= 0) ports_.setVideoWindow(slot, 0);
  };

  // 1. With the TV picture in the preview window, no line video has the preview to itself.
  if (tvWindow != 0 && tvWindow == previewWindow) {
    r.previewRequestSlot = kNoSlot;
    r.previewSlot = kNoSlot;
  } else if (r.previewRequestSlot.load() == kStopRequest) {
    r.previewRequestSlot = kNoSlot;
    detach(r.previewSlot.load());
  }

  // 2. The video on the TV goes off: at once (a CD+G line came on), or once it stopped.
  const int32_t tvRequest = r.tvRequestSlot.load(), tvSlot = r.tvSlot.load();
  if (tvRequest == kTakeOffRequest ||
      (tvRequest == kStopRequest && (tvSlot < 0 || ports_.playerState(tvSlot) >= kPlayerStopped))) {
    r.tvRequestSlot = kNoSlot;
    detach(tvSlot);
    if (backgroundVideoOn_) ports_.startBackgroundVideo();
  }

  // 3. A video asked for the preview shows its caption there until it plays.
  if (r.previewRequestSlot.load() >= 0 && !previewLineShown_.load())
    ports_.drawPreviewCaption(r.previewRequestSlot.load());

  // 4.
  if (r.tvRequestSlot.load() >= 0 && r.tvRequestSlot.load() == r.tvSlot.load())
    r.tvRequestSlot = kNoSlot;
  if (r.previewRequestSlot.load() >= 0 && r.previewRequestSlot.load() == r.previewSlot.load())
    r.previewRequestSlot = kNoSlot;

  // 5. A playing video asked for the TV takes it.
  const int32_t toTv = r.tvRequestSlot.load();
  if (toTv >= 0 && ports_.playerState(toTv) == kPlayerPlaying) {
    detach(r.tvSlot.load());
    r.tvSlot = toTv;
    r.tvRequestSlot = kNoSlot;
    if (toTv == r.previewSlot.load()) {
      r.previewSlot = kNoSlot;
      ports_.post(ZM_PREVIEW_STATE, 0, 0);
    }
    ports_.setVideoWindow(toTv, r.tvWindow.load());
    if (backgroundVideoOn_) ports_.stopBackgroundVideo();
  }

  // 6. A playing video asked for the preview takes it, unless the preview monitor shows a line.
  const int32_t toPreview = r.previewRequestSlot.load();
  if (toPreview >= 0 && ports_.playerState(toPreview) == kPlayerPlaying && !previewLineShown_.load()) {
    detach(r.previewSlot.load());
    r.previewSlot = toPreview;
    r.previewRequestSlot = kNoSlot;
    ports_.post(ZM_PREVIEW_STATE, 1, 0);
    if (toPreview == r.tvSlot.load()) {
      r.tvSlot = kNoSlot;
      if (backgroundVideoOn_) ports_.startBackgroundVideo();
    }
    ports_.setVideoWindow(toPreview, r.previewWindow.load());
  }
}

void KaraokeScreen::applyFullScreenRequest() {
  int32_t request = fullScreenRequest_.load();
  if (request != 0 && request != 1) return;
  VideoRouting& r = videoRouting();
  if (request == 1) {
    if (savedTvWindow_ != 0 && savedTvWindow_ != r.tvWindow.load()) r.tvWindow = savedTvWindow_;
  } else {
    const ZelWindow tv = r.tvWindow.load();
    if (tv != 0 && tv != r.previewWindow.load()) {
      if (savedTvWindow_ == 0) savedTvWindow_ = tv;
      r.tvWindow = r.previewWindow.load();
      if (r.previewSlot.load() >= 0) ports_.setVideoWindow(r.previewSlot.load(), 0);
      r.previewSlot = kNoSlot;
      r.previewRequestSlot = kNoSlot;
    }
  }
  // A newer request that came meanwhile stays for the next frame.
  fullScreenRequest_.compare_exchange_strong(request, -1);
  if (r.tvSlot.load() >= 0) ports_.setVideoWindow(r.tvSlot.load(), r.tvWindow.load());
  else if (backgroundVideoOn_) ports_.setVideoWindow(kZelBackgroundSlot, r.tvWindow.load());
}

}  // namespace zel
